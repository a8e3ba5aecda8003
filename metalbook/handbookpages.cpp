#include "handbookpages.h"

#include "connection.h"
#include "handbookgrid.h"
#include "platform.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace qv::metalbook {

namespace {

constexpr int MinimumRows = 100;

QString systemOrUser(qint64 type, qint64 systemType)
{
    return type == systemType ? u"系统"_s : u"自定义"_s;
}

bool isDefaultDensity(const QString &text)
{
    return text.isEmpty() || text == u"0"_s;
}

// Closes the query on every way out of a page operation.
struct QueryCloser
{
    db::DataSet &query;
    ~QueryCloser() { query.close(); }
};

} // namespace

HandbookPages::HandbookPages(db::Connection &connection, db::DataSet &query,
                             HandbookGridModel &grid, QLabel &label1, QLabel &label2,
                             Platform &platform, QWidget *owner)
    : m_connection(connection)
    , m_query(query)
    , m_grid(grid)
    , m_label1(label1)
    , m_label2(label2)
    , m_platform(platform)
    , m_owner(owner)
{
}

void HandbookPages::setupColumns(const QStringList &headers, const QList<int> &widths,
                                 const QList<Qt::Alignment> &alignments)
{
    m_grid.clearCells();
    m_grid.setColCount(int(headers.size()) + 1);
    for (int j = 1; j <= headers.size(); ++j) {
        m_grid.setCell(j, 0, headers[j - 1]);
        m_grid.setColWidth(j, widths[j - 1]);
        m_grid.setColAlignment(j, alignments[j - 1]);
    }
}

void HandbookPages::showDensities()
{
    setupColumns({u"类别"_s, u"材料名称"_s, u"密度(g/cm3)"_s}, {56, 160, 160},
                 {Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignRight});

    QueryCloser closer{m_query};
    m_query.close();
    m_query.openQuery(u"select type, CLName, MiDu from CalcFomula where type = 3 or type = 4"_s);
    m_grid.setGridRowCount(m_query.recordCount() + 1);
    int row = 1;
    for (m_query.first(); !m_query.eof(); m_query.next(), ++row) {
        m_grid.setCell(1, row, systemOrUser(m_query.integer(u"type"_s), 3));
        m_grid.setCell(2, row, m_query.text(u"CLName"_s));
        m_grid.setCell(3, row, m_query.text(u"MiDu"_s));
    }
    m_label1.clear();
    m_label2.clear();
    if (m_grid.gridRowCount() < MinimumRows)
        m_grid.setGridRowCount(MinimumRows);
}

void HandbookPages::showFormulas()
{
    setupColumns({u"类别"_s, u"钢材类型"_s, u"横截面计算公式"_s, u"变量说明"_s},
                 {56, 140, 230, 300},
                 {Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft});

    QueryCloser closer{m_query};
    m_query.close();
    m_query.openQuery(
        u"select type, CLName, HJMJSGS, BLSM from CalcFomula where type = 1 or type = 2"_s);
    m_grid.setGridRowCount(m_query.recordCount() + 1);
    // The unit legend closes the explanation on a section page; the formula list leaves it out.
    const QString legend = u";P(g/cm3);G(kg/m);L(长)"_s;
    int row = 1;
    for (m_query.first(); !m_query.eof(); m_query.next(), ++row) {
        QString explanation = m_query.text(u"BLSM"_s);
        const qsizetype at = explanation.indexOf(legend);
        if (at >= 0)
            explanation.remove(at, legend.size());
        m_grid.setCell(1, row, systemOrUser(m_query.integer(u"type"_s), 1));
        m_grid.setCell(2, row, m_query.text(u"CLName"_s));
        m_grid.setCell(3, row, m_query.text(u"HJMJSGS"_s));
        m_grid.setCell(4, row, explanation);
    }
    m_label1.clear();
    m_label2.clear();
}

int HandbookPages::categoryIndex(const QString &category)
{
    QueryCloser closer{m_query};
    m_query.close();
    m_query.openQuery(u"select index from treeview where level=1 and caption=:s"_s,
                      {{u"s"_s, category}});
    if (m_query.isEmpty())
        return 0;
    m_query.first();
    return int(m_query.integer(u"index"_s));
}

QStringList HandbookPages::splitValueNames(const QString &value)
{
    QStringList names = value.split(u';');
    // Every name before a ";" counts, even an empty one; a trailing name only when it has text.
    if (names.last().isEmpty())
        names.removeLast();
    return names;
}

void HandbookPages::setupSectionColumns(const QString &category, const QString &entry)
{
    const int k = categoryIndex(category);

    QueryCloser closer{m_query};
    m_query.close();
    m_query.openQuery(u"select FomulaID from TreeView where level=2 and caption=:s and index=:d"_s,
                      {{u"s"_s, entry}, {u"d"_s, k}});
    int formulaId = k;
    if (m_query.recordCount() == 1) {
        m_query.first();
        formulaId = int(m_query.integer(u"FomulaID"_s));
    }
    m_query.close();

    m_query.openQuery(u"select * from CalcFomula where id=:d"_s, {{u"d"_s, formulaId}});
    if (m_query.isEmpty())
        return;
    m_query.first();
    m_label1.setText(u"重量计算公式："_s + m_query.text(u"TJJSGS"_s));
    m_label2.setText(u"变 量  说 明："_s + m_query.text(u"BLSM"_s));
    const QString value = m_query.text(u"Value"_s);
    const bool hasModel = m_query.boolean(u"IsXH"_s);
    m_query.close();
    if (value.isEmpty())
        return;

    QStringList headers;
    if (hasModel)
        headers << ModelHeader.toString();
    headers << splitValueNames(value) << DensityHeader.toString() << WeightHeader.toString();
    const QList<int> widths(headers.size(), 90);
    const QList<Qt::Alignment> alignments(headers.size(), Qt::AlignRight);
    setupColumns(headers, widths, alignments);
}

std::optional<QString> HandbookPages::missingField(const QStringList &fields) const
{
    for (int j = 1; j < m_grid.colCount(); ++j) {
        const QString header = m_grid.cell(j, 0);
        const QString field = header == ModelHeader ? u"XH"_s : header;
        if (!fields.contains(field, Qt::CaseInsensitive))
            return header;
    }
    return std::nullopt;
}

void HandbookPages::reportMissingField(const QString &header, bool saving)
{
    const QString text = saving
        ? u"列“%1”不是型材数据表的字段，数据未保存。"_s.arg(header)
        : u"列“%1”不是型材数据表的字段，无法显示该型材表。"_s.arg(header);
    m_platform.messageBox(m_owner, text, u"错误"_s, Platform::Icon::Error, Platform::Buttons::Ok);
}

void HandbookPages::showSectionRows(const QString &category, const QString &entry)
{
    const int k = categoryIndex(category);

    QueryCloser closer{m_query};
    m_query.close();
    m_query.openQuery(u"select * from wjsc where caption=:s and index=:d"_s,
                      {{u"s"_s, entry}, {u"d"_s, k}});
    // Headers come from the formula data; only known fields are read.
    if (const auto missing = missingField(m_query.fieldNames())) {
        reportMissingField(*missing, false);
        return;
    }
    m_grid.setGridRowCount(m_query.recordCount() + 1);
    int row = 1;
    for (m_query.first(); !m_query.eof(); m_query.next(), ++row) {
        for (int j = 1; j < m_grid.colCount(); ++j) {
            const QString header = m_grid.cell(j, 0);
            QString text;
            if (header == ModelHeader) {
                text = m_query.text(u"XH"_s);
            } else if (header == DensityHeader) {
                text = m_query.text(header);
                if (isDefaultDensity(text))
                    text = DefaultDensity.toString();
            } else {
                text = m_query.text(header);
            }
            m_grid.setCell(j, row, text);
        }
    }
    if (m_grid.gridRowCount() < MinimumRows)
        m_grid.setGridRowCount(MinimumRows);
}

void HandbookPages::saveDensities()
{
    {
        QueryCloser closer{m_query};
        m_query.close();
        // Delete and re-insert replace the page as one change.
        db::Transaction transaction(m_connection);
        m_connection.exec(u"delete from CalcFomula where type = 3 or type = 4"_s);
        m_query.openQuery(u"select * from CalcFomula"_s);
        for (int row = 1; row < m_grid.gridRowCount(); ++row) {
            const QString name = m_grid.cell(2, row);
            const QString density = m_grid.cell(3, row);
            if (name.isEmpty() && density.isEmpty())
                continue;
            m_query.append();
            m_query.setValue(u"type"_s, m_grid.cell(1, row) == u"系统"_s ? 3 : 4);
            m_query.setValue(u"CLName"_s, name);
            m_query.setValue(u"MiDu"_s, density);
            m_query.post();
        }
        m_query.close();
        transaction.commit();
    }
    m_platform.messageBox(m_owner, u"数据保存成功！"_s, u"提示"_s, Platform::Icon::Information,
                          Platform::Buttons::Ok);
}

void HandbookPages::saveSectionRows(const QString &category, const QString &entry)
{
    const int k = categoryIndex(category);

    // Headers come from the formula data; nothing is deleted unless every one is a field.
    if (const auto missing = missingField(m_connection.fieldNames(u"wjsc"_s))) {
        reportMissingField(*missing, true);
        return;
    }
    {
        QueryCloser closer{m_query};
        m_query.close();
        db::Transaction transaction(m_connection);
        m_connection.exec(u"delete from wjsc where caption=:s and index=:d"_s,
                          {{u"s"_s, entry}, {u"d"_s, k}});
        m_query.openQuery(u"select * from wjsc"_s);
        for (int row = 1; m_grid.gridRowCount() > 1 && row < m_grid.gridRowCount(); ++row) {
            if (!m_grid.rowHasText(row))
                continue;
            m_query.append();
            for (int j = 1; j < m_grid.colCount(); ++j) {
                const QString header = m_grid.cell(j, 0);
                const QString text = m_grid.cell(j, row);
                if (header == ModelHeader)
                    m_query.setValue(u"XH"_s, text);
                else if (header == DensityHeader)
                    m_query.setValue(header, isDefaultDensity(text) ? DefaultDensity.toString() : text);
                else
                    m_query.setValue(header, text);
            }
            m_query.setValue(u"caption"_s, entry);
            m_query.setValue(u"index"_s, k);
            m_query.setValue(u"type"_s, 1);
            m_query.post();
        }
        m_query.close();
        transaction.commit();
    }
    m_platform.messageBox(m_owner, u"数据保存成功！"_s, u"提示"_s, Platform::Icon::Information,
                          Platform::Buttons::Ok);
}

} // namespace qv::metalbook
