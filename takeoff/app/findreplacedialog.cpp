#include "findreplacedialog.h"

#include "sheet.h"
#include "sheetmodel.h"
#include "sheetview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv {

namespace {
const QString kFindTitle = u"查找"_s;
const QString kReplaceTitle = u"替换"_s;
const QString kMatches = u"找到%1个匹配的单元格"_s;
const QString kWrappedToStart = u"已查找到表格末尾，从开头继续查找。"_s;
const QString kWrappedToEnd = u"已查找到表格开头，从末尾继续查找。"_s;
const QString kNotFound = u"找不到“%1”"_s;
const QString kReplaced = u"已替换%1个单元格"_s;
const QString kErrorRows = u"，其中%1行的表达式计算错误，已标为错误行"_s;
const QString kNothingReplaced = u"没有可替换的单元格（汇总行不替换）"_s;
} // namespace

FindReplaceDialog::FindReplaceDialog(Sheet &sheet, SheetView *grid, QWidget *parent)
    : QDialog(parent), m_sheet(sheet), m_grid(grid), m_search(sheet)
{
    setObjectName(u"FindReplaceDialog"_s);
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    findEdit = new QLineEdit(this);
    findEdit->setObjectName(u"findEdit"_s);
    replaceEdit = new QLineEdit(this);
    replaceEdit->setObjectName(u"replaceEdit"_s);
    columnBox = new QComboBox(this);
    columnBox->setObjectName(u"columnBox"_s);
    columnBox->addItem(u"全部列"_s, 0);
    for (int col : SheetSearch::searchableColumns())
        columnBox->addItem(SheetModel::headerText(col), col);
    matchCaseBox = new QCheckBox(u"区分大小写(&C)"_s, this);
    wholeCellBox = new QCheckBox(u"单元格完全匹配(&O)"_s, this);

    auto *fields = new QGridLayout;
    auto *findLabel = new QLabel(u"查找内容(&N)："_s, this);
    findLabel->setBuddy(findEdit);
    m_replaceLabel = new QLabel(u"替换为(&E)："_s, this);
    m_replaceLabel->setBuddy(replaceEdit);
    auto *columnLabel = new QLabel(u"查找范围(&S)："_s, this);
    columnLabel->setBuddy(columnBox);
    fields->addWidget(findLabel, 0, 0);
    fields->addWidget(findEdit, 0, 1);
    fields->addWidget(m_replaceLabel, 1, 0);
    fields->addWidget(replaceEdit, 1, 1);
    fields->addWidget(columnLabel, 2, 0);
    fields->addWidget(columnBox, 2, 1);
    fields->addWidget(matchCaseBox, 3, 1);
    fields->addWidget(wholeCellBox, 4, 1);
    fields->setColumnStretch(1, 1);
    findEdit->setMinimumWidth(220);

    btnFindNext = new QPushButton(u"查找下一个(&F)"_s, this);
    btnFindPrevious = new QPushButton(u"查找上一个(&B)"_s, this);
    btnReplace = new QPushButton(u"替换(&R)"_s, this);
    btnReplaceAll = new QPushButton(u"全部替换(&A)"_s, this);
    btnClose = new QPushButton(u"关闭"_s, this);
    btnFindNext->setDefault(true);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnFindNext, btnFindPrevious, btnReplace, btnReplaceAll, btnClose})
        buttons->addWidget(b);
    buttons->addStretch(1);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);

    connect(btnFindNext, &QPushButton::clicked, this, &FindReplaceDialog::findNext);
    connect(btnFindPrevious, &QPushButton::clicked, this, &FindReplaceDialog::findPrevious);
    connect(btnReplace, &QPushButton::clicked, this, &FindReplaceDialog::replaceCurrent);
    connect(btnReplaceAll, &QPushButton::clicked, this, &FindReplaceDialog::replaceAll);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    setReplaceMode(false);
}

void FindReplaceDialog::setReplaceMode(bool on)
{
    setWindowTitle(on ? kReplaceTitle : kFindTitle);
    for (QWidget *w : {static_cast<QWidget *>(m_replaceLabel), static_cast<QWidget *>(replaceEdit),
                       static_cast<QWidget *>(btnReplace), static_cast<QWidget *>(btnReplaceAll)})
        w->setVisible(on);
    adjustSize();
}

void FindReplaceDialog::showFind()
{
    setReplaceMode(false);
    show();
    raise();
    activateWindow();
    findEdit->setFocus();
    findEdit->selectAll();
}

void FindReplaceDialog::showReplace()
{
    setReplaceMode(true);
    show();
    raise();
    activateWindow();
    findEdit->setFocus();
    findEdit->selectAll();
}

void FindReplaceDialog::readOptions()
{
    m_search.setOptions({findEdit->text(), columnBox->currentData().toInt(),
                         matchCaseBox->isChecked(), wholeCellBox->isChecked()});
}

void FindReplaceDialog::goTo(SheetCell cell)
{
    m_grid->setCurrentCell(cell.col, cell.row);
    m_grid->scrollTo(m_grid->currentIndex());
}

bool FindReplaceDialog::find(bool forward)
{
    readOptions();
    const QString text = m_search.options().text;
    if (text.isEmpty())
        return false;
    bool wrapped = false;
    const SheetCell from{m_grid->currentSheetCol(), m_grid->currentSheetRow()};
    const SheetCell found = m_search.find(from, forward, &wrapped);
    if (!found.isValid()) {
        Q_EMIT message(kNotFound.arg(text));
        return false;
    }
    goTo(found);
    const QString count = kMatches.arg(m_search.countMatches());
    Q_EMIT message(wrapped ? (forward ? kWrappedToStart : kWrappedToEnd) + count : count);
    return true;
}

void FindReplaceDialog::findNext()
{
    find(true);
}

void FindReplaceDialog::findPrevious()
{
    find(false);
}

void FindReplaceDialog::replaceCurrent()
{
    readOptions();
    if (m_search.options().text.isEmpty())
        return;
    const int col = m_grid->currentSheetCol();
    const int row = m_grid->currentSheetRow();
    SheetSearch::ReplaceCount count;
    // The current cell when it is a match; then on to the next match either way.
    const bool replaced = m_search.replaceCell(col, row, replaceEdit->text(), &count);
    const bool more = find(true);
    if (replaced) {
        QString text = kReplaced.arg(count.cells);
        if (count.errorRows > 0)
            text += kErrorRows.arg(count.errorRows);
        if (!more)
            text += u"。"_s + kNotFound.arg(m_search.options().text);
        Q_EMIT message(text);
    }
}

void FindReplaceDialog::replaceAll()
{
    readOptions();
    if (m_search.options().text.isEmpty())
        return;
    const SheetSearch::ReplaceCount count = m_search.replaceAll(replaceEdit->text());
    if (count.cells == 0) {
        Q_EMIT message(m_search.countMatches() > 0 ? kNothingReplaced
                                                   : kNotFound.arg(m_search.options().text));
        return;
    }
    QString text = kReplaced.arg(count.cells);
    if (count.errorRows > 0)
        text += kErrorRows.arg(count.errorRows);
    Q_EMIT message(text);
    m_grid->viewport()->update();
}

} // namespace qv
