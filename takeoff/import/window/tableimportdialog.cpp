#include "tableimportdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv::tableimport {

namespace {

const table::Encoding kEncodings[] = {table::Encoding::Utf8, table::Encoding::Utf8Bom, table::Encoding::Utf16Le,
                                      table::Encoding::Utf16Be, table::Encoding::Gbk};
const char16_t kSeparators[] = {u',', u'\t', u';'};

QString separatorName(QChar c)
{
    if (c == u'\t')
        return u"制表符"_s;
    if (c == u';')
        return u"分号 ;"_s;
    return u"逗号 ,"_s;
}

} // namespace

void PreviewModel::setRows(const std::vector<ImportRow> &rows)
{
    beginResetModel();
    m_rows.assign(rows.begin(), rows.begin() + qsizetype(std::min<size_t>(rows.size(), MaxRows)));
    endResetModel();
}

int PreviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PreviewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 7;
}

QVariant PreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const ImportRow &r = m_rows[size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case 0: return r.hidden ? u"%1（隐藏）"_s.arg(r.sourceRow) : QString::number(r.sourceRow);
        case 1: return r.position;
        case 2: return r.summary ? u"计算汇总"_s : r.item;
        case 3: return r.expression;
        case 4: return r.unit;
        case 5: return r.reference;
        case 6: return r.workbookQuantity ? table::numberText(*r.workbookQuantity) : QString();
        default: return {};
        }
    }
    if (role == Qt::ForegroundRole && r.hidden)
        return QColor(0x80, 0x80, 0x80);
    if (role == Qt::BackgroundRole && r.summary)
        return QColor(0xff, 0xf2, 0xcc);
    return {};
}

QVariant PreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QString titles[] = {u"表格行"_s, u"计算部位"_s, u"项目名称"_s, u"计算表达式"_s,
                                     u"单位"_s, u"引用"_s, u"表格中的工程量"_s};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 7)
        return titles[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

TableImportDialog::TableImportDialog(const QString &path, table::Table book, Reader reread,
                                     MappingLookup lookup, QWidget *parent)
    : QDialog(parent), m_path(path), m_book(std::move(book)), m_reread(std::move(reread)),
      m_lookup(std::move(lookup)), m_sheetBox(new QComboBox(this)), m_encodingBox(new QComboBox(this)),
      m_separatorBox(new QComboBox(this)), m_headerRow(new QSpinBox(this)),
      m_summaries(new QCheckBox(u"把小计行改为汇总行（每个小计的行前加一个汇总行）"_s, this)),
      m_preview(new QTableView(this)), m_model(new PreviewModel(this)), m_count(new QLabel(this)),
      m_problem(new QLabel(this))
{
    setObjectName(u"TableImportDialog"_s);
    setWindowTitle(u"从表格导入 - %1"_s.arg(QFileInfo(path).fileName()));

    auto *source = new QGroupBox(u"读取"_s, this);
    auto *sourceForm = new QFormLayout(source);
    for (const table::Sheet &s : m_book.sheets)
        m_sheetBox->addItem(s.name);
    sourceForm->addRow(u"工作表："_s, m_sheetBox);
    m_sheetBox->setEnabled(m_book.sheets.size() > 1);
    if (m_book.isText) {
        for (table::Encoding e : kEncodings)
            m_encodingBox->addItem(table::encodingName(e), int(e));
        m_encodingBox->setCurrentIndex(m_encodingBox->findData(int(m_book.encoding)));
        for (char16_t c : kSeparators)
            m_separatorBox->addItem(separatorName(QChar(c)), QChar(c));
        m_separatorBox->setCurrentIndex(m_separatorBox->findData(m_book.separator));
        sourceForm->addRow(u"文字编码："_s, m_encodingBox);
        sourceForm->addRow(u"分隔符："_s, m_separatorBox);
    } else {
        m_encodingBox->hide();
        m_separatorBox->hide();
    }
    m_headerRow->setSpecialValueText(u"无表头"_s);
    m_headerRow->setMinimum(0);
    sourceForm->addRow(u"表头所在行："_s, m_headerRow);

    auto *mapping = new QGroupBox(u"各列的内容"_s, this);
    auto *grid = new QGridLayout(mapping);
    for (int f = 0; f < FieldCount; ++f) {
        auto *box = new QComboBox(mapping);
        box->setObjectName(u"field%1"_s.arg(f));
        box->setMinimumContentsLength(14);
        m_fieldBoxes[size_t(f)] = box;
        grid->addWidget(new QLabel(fieldName(Field(f)) + u'：', mapping), f / 3, (f % 3) * 2);
        grid->addWidget(box, f / 3, (f % 3) * 2 + 1);
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_filling)
                rebuild();
        });
    }

    m_preview->setModel(m_model);
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->verticalHeader()->hide();
    m_preview->verticalHeader()->setDefaultSectionSize(m_preview->fontMetrics().height() + 6);
    m_preview->horizontalHeader()->setStretchLastSection(true);
    m_problem->setStyleSheet(u"color: #b00000"_s);
    m_problem->setWordWrap(true);
    m_count->setWordWrap(true);
    m_problem->hide();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(u"导入"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"取消"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(source);
    top->addWidget(mapping, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_summaries);
    layout->addWidget(m_problem);
    layout->addWidget(new QLabel(u"预览（导入后的前%1行）："_s.arg(PreviewModel::MaxRows), this));
    layout->addWidget(m_preview, 1);
    layout->addWidget(m_count);
    layout->addWidget(buttons);
    resize(900, 560);

    connect(m_sheetBox, &QComboBox::currentIndexChanged, this, [this] { sheetChosen(); });
    connect(m_headerRow, &QSpinBox::valueChanged, this, [this] {
        if (!m_filling)
            headerChosen();
    });
    connect(m_summaries, &QCheckBox::toggled, this, [this] { rebuild(); });
    connect(m_encodingBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            textOptionsChosen();
    });
    connect(m_separatorBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            textOptionsChosen();
    });
    sheetChosen();
}

const table::Sheet &TableImportDialog::sheet() const
{
    return m_book.sheets[size_t(std::max(m_sheetBox->currentIndex(), 0))];
}

int TableImportDialog::headerIndex() const
{
    const int number = m_headerRow->value();
    const table::Sheet &s = sheet();
    for (size_t i = 0; i < s.rows.size() && number > 0; ++i) {
        if (s.rows[i].number == number)
            return int(i);
    }
    return -1;
}

QString TableImportDialog::layout() const
{
    return headerLayout(sheet(), headerIndex());
}

BuildOptions TableImportDialog::options() const
{
    BuildOptions options;
    options.headerIndex = headerIndex();
    for (int f = 0; f < FieldCount; ++f)
        options.map.columns[size_t(f)] = m_fieldBoxes[size_t(f)]->currentData().toInt();
    options.subtotalSummaries = m_summaries->isChecked();
    return options;
}

void TableImportDialog::sheetChosen()
{
    const table::Sheet &s = sheet();
    const int header = guessHeaderRow(s);
    m_filling = true;
    m_headerRow->setMaximum(s.rows.empty() ? 0 : s.rows.back().number);
    m_headerRow->setValue(header >= 0 ? s.rows[size_t(header)].number : 0);
    m_filling = false;
    headerChosen();
}

void TableImportDialog::headerChosen()
{
    const table::Sheet &s = sheet();
    const int header = headerIndex();
    ColumnMap map = isOwnExport(s) ? ownExportMapping() : guessMapping(s, header);
    if (m_lookup) {
        if (const auto remembered = m_lookup(headerLayout(s, header)))
            map = *remembered;
    }
    fillFieldBoxes(map);
    rebuild();
}

void TableImportDialog::fillFieldBoxes(const ColumnMap &map)
{
    const table::Sheet &s = sheet();
    const int header = headerIndex();
    const int columns = std::max(s.columnCount, 6);
    m_filling = true;
    for (int f = 0; f < FieldCount; ++f) {
        QComboBox *box = m_fieldBoxes[size_t(f)];
        box->clear();
        box->addItem(u"（无）"_s, -1);
        for (int c = 0; c < columns; ++c) {
            QString text = table::columnName(c) + u"列"_s;
            if (header >= 0 && !s.rows[size_t(header)].cell(c).text.isEmpty())
                text += u"：%1"_s.arg(s.rows[size_t(header)].cell(c).text.simplified().left(12));
            box->addItem(text, c);
        }
        box->setCurrentIndex(std::max(box->findData(map[Field(f)]), 0));
    }
    m_filling = false;
}

void TableImportDialog::textOptionsChosen()
{
    table::ReadOptions options;
    options.encoding = table::Encoding(m_encodingBox->currentData().toInt());
    options.separator = m_separatorBox->currentData().toChar();
    try {
        table::Table book = m_reread(options);
        m_book = std::move(book);
        m_problem->hide();
    } catch (const table::ReadError &error) {
        m_problem->setText(error.reason());
        m_problem->show();
        m_model->setRows({});
        m_built = {};
        m_ok->setEnabled(false);
        return;
    }
    sheetChosen();
}

void TableImportDialog::rebuild()
{
    const BuildOptions o = options();
    m_built = buildRows(sheet(), o);
    m_model->setRows(m_built.rows);
    for (int c = 0; c < m_model->columnCount() - 1; ++c)
        m_preview->resizeColumnToContents(c);
    for (int c = 0; c < m_model->columnCount() - 1; ++c)
        m_preview->setColumnWidth(c, std::min(m_preview->columnWidth(c) + 12, 260));
    int hidden = 0;
    for (const ImportRow &r : m_built.rows)
        hidden += r.hidden ? 1 : 0;
    QString text = u"将导入 %1 行"_s.arg(m_built.rows.size());
    if (hidden > 0)
        text += u"（其中 %1 行在表格中是隐藏的）"_s.arg(hidden);
    text += u"；%1 个小计行不作为普通行导入"_s.arg(m_built.subtotals.size());
    QStringList subtotals;
    for (size_t k = 0; k < m_built.subtotals.size() && k < 5; ++k) {
        const SubtotalRow &t = m_built.subtotals[k];
        subtotals << u"第%1行 %2 %3"_s.arg(t.sourceRow).arg(t.name.isEmpty() ? u"(求和)"_s : t.name, t.quantity).trimmed();
    }
    if (m_built.subtotals.size() > 5)
        subtotals << u"…"_s;
    text += subtotals.isEmpty() ? u"。"_s : u"：%1。"_s.arg(subtotals.join(u"、"_s));
    if (o.map.isEmpty())
        text = u"请至少为一列选择内容。"_s;
    m_count->setText(text);
    m_ok->setEnabled(!m_built.rows.empty() && !o.map.isEmpty());
}

} // namespace qv::tableimport
