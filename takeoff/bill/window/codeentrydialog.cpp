#include "codeentrydialog.h"

#include "platform.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv::bill {

CodeEntryDialog::CodeEntryDialog(Platform &platform, const CodeList &list, const Code *editing,
                                 QWidget *parent)
    : QDialog(parent), m_platform(platform), m_list(list),
      m_codeBeforeEdit(editing ? editing->code : QString())
{
    setObjectName(u"CodeEntryDialog"_s);
    setWindowTitle(editing ? u"修改编码"_s : u"新增编码"_s);
    resize(460, 320);

    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    auto line = [](const QString &name, const QString &text) {
        auto *edit = new QLineEdit(text);
        edit->setObjectName(name);
        return edit;
    };
    m_code = line(u"codeEdit"_s, editing ? editing->code : QString());
    m_code->setMaxLength(9);
    m_code->setPlaceholderText(u"9位数字"_s);
    m_name = line(u"nameEdit"_s, editing ? editing->name : QString());
    m_unit = line(u"unitEdit"_s, editing ? editing->unit : QString());
    m_chapter = line(u"chapterEdit"_s, editing ? editing->chapter : QString());
    m_chapter->setPlaceholderText(u"如：0101 土石方工程（可不填）"_s);
    m_rule = new QPlainTextEdit(editing ? editing->rule : QString());
    m_rule->setObjectName(u"ruleEdit"_s);
    form->addRow(u"编码："_s, m_code);
    form->addRow(u"名称："_s, m_name);
    form->addRow(u"计量单位："_s, m_unit);
    form->addRow(u"章节："_s, m_chapter);
    form->addRow(u"计算规则："_s, m_rule);
    top->addLayout(form);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(u"确定"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CodeEntryDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CodeEntryDialog::reject);
}

Code CodeEntryDialog::code() const
{
    return {m_code->text().trimmed(), m_name->text().trimmed(), m_unit->text().trimmed(),
            m_rule->toPlainText().trimmed(), m_chapter->text().trimmed()};
}

void CodeEntryDialog::accept()
{
    const Code entry = code();
    QString problem = codeProblem(entry);
    QWidget *focus = !isCode9(entry.code) ? m_code : entry.name.isEmpty() ? m_name : m_unit;
    if (problem.isEmpty() && entry.code != m_codeBeforeEdit && m_list.find(entry.code)) {
        problem = u"编码 %1 已在编码表中"_s.arg(entry.code);
        focus = m_code;
    }
    if (!problem.isEmpty()) {
        m_platform.messageBox(this, problem + u'。', u"提示"_s, Platform::Icon::Warning,
                              Platform::Buttons::Ok);
        focus->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace qv::bill
