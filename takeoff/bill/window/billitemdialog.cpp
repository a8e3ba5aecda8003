#include "billitemdialog.h"

#include "codeentrydialog.h"
#include "codelistfile.h"

#include "connection.h"
#include "platform.h"
#include "unitrulesdialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv::bill {

namespace {

constexpr int ShownProblems = 20;

} // namespace

BillItemDialog::BillItemDialog(Platform &platform, db::Connection &connSys, const Project &project,
                               const CodeList &codes, const QStringList &itemNames, QWidget *parent)
    : QDialog(parent), m_platform(platform), m_connSys(connSys), m_project(project), m_codes(codes),
      m_itemNames(itemNames)
{
    setObjectName(u"BillItemDialog"_s);
    setWindowTitle(u"清单项目"_s);
    resize(820, 600);

    auto *top = new QVBoxLayout(this);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(u"查找编码或名称："_s));
    m_search = new QLineEdit;
    m_search->setObjectName(u"searchEdit"_s);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(new QLabel(u"编码表版本："_s));
    m_edition = new QLineEdit(m_codes.edition);
    m_edition->setObjectName(u"editionEdit"_s);
    searchRow->addWidget(m_edition);
    auto *importButton = new QPushButton(u"导入编码表…"_s);
    importButton->setObjectName(u"importButton"_s);
    searchRow->addWidget(importButton);
    auto *unitsButton = new QPushButton(u"单位取舍…"_s);
    unitsButton->setObjectName(u"unitsButton"_s);
    searchRow->addWidget(unitsButton);
    top->addLayout(searchRow);

    m_list = new QTableWidget(0, 4);
    m_list->setObjectName(u"codeList"_s);
    m_list->setHorizontalHeaderLabels({u"编码"_s, u"名称"_s, u"单位"_s, u"章节"_s});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 100);
    m_list->setColumnWidth(1, 240);
    m_list->setColumnWidth(2, 60);
    top->addWidget(m_list, 1);
    auto *codeRow = new QHBoxLayout;
    auto *addCodeButton = new QPushButton(u"新增编码…"_s);
    addCodeButton->setObjectName(u"addCodeButton"_s);
    auto *editCodeButton = new QPushButton(u"修改编码…"_s);
    editCodeButton->setObjectName(u"editCodeButton"_s);
    auto *deleteCodeButton = new QPushButton(u"删除编码"_s);
    deleteCodeButton->setObjectName(u"deleteCodeButton"_s);
    codeRow->addWidget(addCodeButton);
    codeRow->addWidget(editCodeButton);
    codeRow->addWidget(deleteCodeButton);
    codeRow->addStretch(1);
    top->addLayout(codeRow);

    auto *form = new QFormLayout;
    m_code = new QLineEdit;
    m_code->setObjectName(u"codeEdit"_s);
    m_code->setMaxLength(12);
    m_code->setPlaceholderText(u"12位：规范的9位编码 + 3位顺序码"_s);
    m_name = new QLineEdit;
    m_name->setObjectName(u"nameEdit"_s);
    m_unit = new QLineEdit;
    m_unit->setObjectName(u"unitEdit"_s);
    m_rate = new QLineEdit;
    m_rate->setObjectName(u"rateEdit"_s);
    m_rate->setPlaceholderText(u"可不填"_s);
    m_features = new QPlainTextEdit;
    m_features->setObjectName(u"featuresEdit"_s);
    m_features->setMaximumHeight(90);
    m_rule = new QLabel;
    m_rule->setWordWrap(true);
    form->addRow(u"项目编码："_s, m_code);
    form->addRow(u"项目名称："_s, m_name);
    form->addRow(u"项目特征描述："_s, m_features);
    form->addRow(u"计量单位："_s, m_unit);
    form->addRow(u"综合单价："_s, m_rate);
    form->addRow(u"计算规则："_s, m_rule);
    auto *names = new QLabel(itemNames.isEmpty() ? u"（没有要绑定的项目名称）"_s
                                                 : itemNames.join(u"、"_s));
    names->setObjectName(u"tiedNames"_s);
    names->setWordWrap(true);
    form->addRow(u"绑定的项目名称："_s, names);
    top->addLayout(form);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(u"确定"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
    top->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &BillItemDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &BillItemDialog::reject);
    connect(m_search, &QLineEdit::textChanged, this, &BillItemDialog::search);
    connect(m_list, &QTableWidget::cellClicked, this,
            [this](int row, int) { pickCode(m_list->item(row, 0)->text()); });
    connect(unitsButton, &QPushButton::clicked, this, &BillItemDialog::editUnitRules);
    connect(addCodeButton, &QPushButton::clicked, this, &BillItemDialog::addCode);
    auto withSelected = [this](bool (BillItemDialog::*command)(const QString &)) {
        const QString code = selectedCode();
        if (code.isEmpty()) {
            m_platform.messageBox(this, u"请先在编码表中选择一个编码。"_s, u"提示"_s,
                                  Platform::Icon::Information, Platform::Buttons::Ok);
            return;
        }
        (this->*command)(code);
    };
    connect(editCodeButton, &QPushButton::clicked, this,
            [withSelected] { withSelected(&BillItemDialog::editCode); });
    connect(deleteCodeButton, &QPushButton::clicked, this,
            [withSelected] { withSelected(&BillItemDialog::deleteCode); });
    connect(importButton, &QPushButton::clicked, this, [this] {
        const QString path = m_platform.openFileName(this, u"导入编码表"_s, m_platform.projectFolder(),
                                                     u"编码表 (*.csv *.txt *.xlsx *.xls)"_s);
        if (!path.isEmpty())
            importCodeList(path);
    });

    // The item the first name is tied to already, to adjust it.
    for (const QString &name : m_itemNames) {
        if (const Item *item = m_project.item(m_project.codeOf(name))) {
            fillFromItem(*item);
            break;
        }
    }
    search(QString());
}

void BillItemDialog::search(const QString &text)
{
    const QString needle = text.trimmed();
    m_list->setRowCount(0);
    auto list = [&](const CodeList &codes) {
        for (const Code &c : codes.codes()) {
            if (!needle.isEmpty() && !c.code.contains(needle) && !c.name.contains(needle))
                continue;
            const int r = m_list->rowCount();
            m_list->insertRow(r);
            m_list->setItem(r, 0, new QTableWidgetItem(c.code));
            m_list->setItem(r, 1, new QTableWidgetItem(c.name));
            m_list->setItem(r, 2, new QTableWidgetItem(c.unit));
            m_list->setItem(r, 3, new QTableWidgetItem(c.chapter));
        }
    };
    list(m_project.ownCodes);
    list(m_codes);
}

void BillItemDialog::pickCode(const QString &code9)
{
    const Code *c = lookUp(m_project, m_codes, code9);
    if (!c)
        return;
    // An item of this code tied to one of the names already: adjust that one.
    QString code = proposeCode(m_project, c->code);
    for (const QString &name : m_itemNames) {
        const QString tied = m_project.codeOf(name);
        if (tied.startsWith(c->code))
            code = tied;
    }
    if (const Item *existing = m_project.item(code)) {
        fillFromItem(*existing);
    } else {
        m_code->setText(code);
        m_name->setText(c->name);
        m_unit->setText(c->unit);
        m_features->clear();
        m_rate->clear();
    }
    m_rule->setText(c->rule);
}

void BillItemDialog::fillFromItem(const Item &item)
{
    m_code->setText(item.code);
    m_name->setText(item.name);
    m_unit->setText(item.unit);
    m_features->setPlainText(item.features);
    m_rate->setText(item.rate ? QString::number(*item.rate, 'g', 15) : QString());
    if (const Code *c = lookUp(m_project, m_codes, item.code))
        m_rule->setText(c->rule);
}

bool BillItemDialog::importCodeList(const QString &path)
{
    QList<QStringList> rows;
    QString error;
    if (!readCodeListFile(path, &rows, &error)) {
        m_platform.messageBox(this, error, u"提示"_s, Platform::Icon::Warning, Platform::Buttons::Ok);
        return false;
    }
    CodeListReading reading = readCodeRows(rows);
    if (reading.list.isEmpty()) {
        QStringList shown = reading.problems.mid(0, ShownProblems);
        m_platform.messageBox(this, u"%1 中没有可用的编码，编码表未改变。\n%2"_s.arg(
                                        QFileInfo(path).fileName(), shown.join(u'\n')),
                              u"提示"_s, Platform::Icon::Warning, Platform::Buttons::Ok);
        return false;
    }
    reading.list.edition = m_edition->text().trimmed();
    try {
        saveCodeList(m_connSys, reading.list);
    } catch (const db::Error &e) {
        m_platform.messageBox(this, u"编码表无法保存：%1"_s.arg(e.text()), u"提示"_s,
                              Platform::Icon::Warning, Platform::Buttons::Ok);
        return false;
    }
    m_codes = reading.list;
    QString text = u"已导入 %1 个编码。"_s.arg(reading.list.codes().size());
    if (!reading.problems.isEmpty()) {
        text += u"\n以下 %1 行未导入：\n"_s.arg(reading.problems.size())
                + reading.problems.mid(0, ShownProblems).join(u'\n');
        if (reading.problems.size() > ShownProblems)
            text += u"\n……"_s;
    }
    m_platform.messageBox(this, text, u"提示"_s, Platform::Icon::Information, Platform::Buttons::Ok);
    search(m_search->text());
    return true;
}

bool BillItemDialog::editUnitRules()
{
    try {
        UnitRulesDialog dialog(UnitRules::load(m_connSys), this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        dialog.rules().save(m_connSys);
        return true;
    } catch (const db::Error &e) {
        m_platform.messageBox(this, u"计量单位取舍表无法读写：%1"_s.arg(e.text()), u"提示"_s,
                              Platform::Icon::Warning, Platform::Buttons::Ok);
        return false;
    }
}

QString BillItemDialog::selectedCode() const
{
    const QList<QTableWidgetItem *> picked = m_list->selectedItems();
    if (picked.isEmpty())
        return {};
    const QTableWidgetItem *code = m_list->item(picked.first()->row(), 0);
    return code ? code->text() : QString();
}

bool BillItemDialog::storeCodes(CodeList changed)
{
    changed.edition = m_edition->text().trimmed();
    try {
        saveCodeList(m_connSys, changed);
    } catch (const db::Error &e) {
        m_platform.messageBox(this, u"编码表无法保存：%1"_s.arg(e.text()), u"提示"_s,
                              Platform::Icon::Warning, Platform::Buttons::Ok);
        return false;
    }
    m_codes = std::move(changed);
    search(m_search->text());
    return true;
}

bool BillItemDialog::addCode()
{
    CodeEntryDialog dialog(m_platform, m_codes, nullptr, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    CodeList changed = m_codes;
    changed.add(dialog.code());
    return storeCodes(std::move(changed));
}

bool BillItemDialog::editCode(const QString &code9)
{
    const Code *listed = m_codes.find(code9);
    if (!listed) {
        // Codes of the project's own list travel with the project, not with the system list.
        m_platform.messageBox(this, u"编码 %1 是本工程自己的编码，不在系统编码表中。"_s.arg(code9),
                              u"提示"_s, Platform::Icon::Information, Platform::Buttons::Ok);
        return false;
    }
    CodeEntryDialog dialog(m_platform, m_codes, listed, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    CodeList changed = m_codes;
    changed.remove(code9);
    changed.add(dialog.code());
    return storeCodes(std::move(changed));
}

bool BillItemDialog::deleteCode(const QString &code9)
{
    const Code *listed = m_codes.find(code9);
    if (!listed) {
        m_platform.messageBox(this, u"编码 %1 是本工程自己的编码，不在系统编码表中。"_s.arg(code9),
                              u"提示"_s, Platform::Icon::Information, Platform::Buttons::Ok);
        return false;
    }
    // Items made from the code keep it: the project holds its own copy of each code it uses.
    if (m_platform.messageBox(this, u"要从系统编码表中删除编码 %1 %2 吗？"_s.arg(code9, listed->name),
                              u"删除编码"_s, Platform::Icon::Question, Platform::Buttons::YesNo)
        != Platform::Answer::Yes)
        return false;
    CodeList changed = m_codes;
    changed.remove(code9);
    return storeCodes(std::move(changed));
}

void BillItemDialog::accept()
{
    const QString code = m_code->text().trimmed();
    auto refuse = [this](const QString &text, QWidget *focus) {
        m_platform.messageBox(this, text, u"提示"_s, Platform::Icon::Warning, Platform::Buttons::Ok);
        focus->setFocus();
    };
    if (!isCode12(code))
        return refuse(u"项目编码应为12位数字。"_s, m_code);
    if (m_name->text().trimmed().isEmpty())
        return refuse(u"请填写项目名称。"_s, m_name);
    if (m_unit->text().trimmed().isEmpty())
        return refuse(u"请填写计量单位。"_s, m_unit);
    Item item{code, m_name->text().trimmed(), m_features->toPlainText(), m_unit->text().trimmed(),
              std::nullopt};
    if (!m_rate->text().trimmed().isEmpty()) {
        bool ok = false;
        const double rate = m_rate->text().trimmed().toDouble(&ok);
        if (!ok || rate < 0)
            return refuse(u"综合单价应为不小于0的数。"_s, m_rate);
        item.rate = rate;
    }
    // The project keeps the code its item stands on: the list's entry, or a code of its own.
    const QString code9 = code.left(9);
    if (const Code *listed = m_codes.find(code9))
        m_project.ownCodes.put(*listed);
    else if (!m_project.ownCodes.find(code9))
        m_project.ownCodes.put({code9, item.name, item.unit, QString(), QString()});
    if (m_project.edition.isEmpty())
        m_project.edition = m_edition->text().trimmed();
    m_project.putItem(item);
    for (const QString &name : m_itemNames)
        m_project.tie(name, code);
    QDialog::accept();
}

} // namespace qv::bill
