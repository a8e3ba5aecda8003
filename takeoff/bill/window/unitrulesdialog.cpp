#include "unitrulesdialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv::bill {

UnitRulesDialog::UnitRulesDialog(const UnitRules &rules, QWidget *parent) : QDialog(parent)
{
    setObjectName(u"UnitRulesDialog"_s);
    setWindowTitle(u"计量单位取舍"_s);
    resize(360, 420);
    auto *top = new QVBoxLayout(this);
    auto *hint = new QLabel(u"清单工程量按计量单位保留的小数位数。表中没有的单位保留%1位小数。"_s.arg(
        UnitRules::UnknownUnitDecimals));
    hint->setWordWrap(true);
    top->addWidget(hint);
    m_table = new QTableWidget(0, 2);
    m_table->setObjectName(u"unitTable"_s);
    m_table->setHorizontalHeaderLabels({u"计量单位"_s, u"小数位数"_s});
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    for (auto it = rules.entries().cbegin(); it != rules.entries().cend(); ++it)
        addRow(it.key(), it.value());
    top->addWidget(m_table, 1);
    auto *row = new QHBoxLayout;
    auto *add = new QPushButton(u"增加"_s);
    add->setObjectName(u"addButton"_s);
    auto *remove = new QPushButton(u"删除"_s);
    remove->setObjectName(u"removeButton"_s);
    row->addWidget(add);
    row->addWidget(remove);
    row->addStretch(1);
    top->addLayout(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(u"确定"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
    top->addWidget(buttons);
    connect(add, &QPushButton::clicked, this, [this] {
        addRow(QString(), 2);
        m_table->setCurrentCell(m_table->rowCount() - 1, 0);
        m_table->editItem(m_table->item(m_table->rowCount() - 1, 0));
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_table->currentRow() >= 0)
            m_table->removeRow(m_table->currentRow());
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void UnitRulesDialog::addRow(const QString &unit, int decimals)
{
    const int r = m_table->rowCount();
    m_table->insertRow(r);
    m_table->setItem(r, 0, new QTableWidgetItem(unit));
    auto *spin = new QSpinBox;
    spin->setRange(0, 6);
    spin->setValue(decimals);
    m_table->setCellWidget(r, 1, spin);
}

UnitRules UnitRulesDialog::rules() const
{
    UnitRules out;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const QString unit = m_table->item(r, 0) ? m_table->item(r, 0)->text().trimmed() : QString();
        const auto *spin = qobject_cast<const QSpinBox *>(m_table->cellWidget(r, 1));
        if (!unit.isEmpty() && spin)
            out.set(unit, spin->value());
    }
    return out;
}

} // namespace qv::bill
