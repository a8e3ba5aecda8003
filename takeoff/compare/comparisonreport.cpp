#include "comparisonreport.h"

#include "numberformat.h"
#include "reportengine.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

const QString kDataSet = u"cmp"_s;
const QString kSum = u"合计"_s;

struct Column
{
    QString title;
    QString field;
    double width; // mm
    Qt::Alignment align;
};

QList<Column> columns(const ComparisonTitles &titles)
{
    return {{u"序号"_s, u"no"_s, 12, Qt::AlignHCenter},
            {u"项目名称"_s, u"item"_s, 58, Qt::AlignLeft},
            {u"单位"_s, u"unit"_s, 14, Qt::AlignHCenter},
            {titles.oldCaption + u"工程量"_s, u"old"_s, 28, Qt::AlignRight},
            {titles.newCaption + u"工程量"_s, u"new"_s, 28, Qt::AlignRight},
            {u"审增"_s, u"inc"_s, 25, Qt::AlignRight},
            {u"审减"_s, u"dec"_s, 25, Qt::AlignRight}};
}

report::TextObject text(const QString &name, double left, double top, double width, double height,
                        const QString &content, int pixels = 12, bool bold = false,
                        Qt::Alignment align = Qt::AlignLeft)
{
    report::TextObject o;
    o.name = name;
    o.left = left;
    o.top = top;
    o.width = width;
    o.height = height;
    o.fontFamily = u"宋体"_s;
    o.fontPixels = pixels;
    o.bold = bold;
    o.hAlign = align;
    o.vAlign = Qt::AlignVCenter;
    o.text = content;
    return o;
}

QString sideText(const ComparedProject *side)
{
    if (!side)
        return QString();
    QString s = side->name;
    if (!side->modified.isEmpty())
        s += u"（"_s + side->modified + u"）"_s;
    return s;
}

QString numberText(const std::optional<double> &v, int decimals)
{
    return v ? formatQuantity(*v, decimals) : QString();
}

} // namespace

std::vector<AuditRow> auditRows(const Comparison &comparison)
{
    std::vector<AuditRow> rows;
    auto split = [&comparison](AuditRow &row, double difference) {
        if (isZeroDifference(difference, comparison.decimals))
            return;
        if (difference > 0)
            row.increase = difference;
        else
            row.decrease = -difference;
    };
    int number = 0;
    for (const ItemTotal &item : comparison.items) {
        AuditRow row;
        row.number = QString::number(++number);
        row.item = item.item;
        row.unit = item.unit;
        if (item.onOld)
            row.oldTotal = item.oldTotal;
        if (item.onNew)
            row.newTotal = item.newTotal;
        split(row, item.difference());
        rows.push_back(std::move(row));
    }
    for (const UnitTotal &unit : comparison.units) {
        AuditRow row;
        row.item = kSum;
        row.unit = unit.unit;
        row.oldTotal = unit.oldTotal;
        row.newTotal = unit.newTotal;
        split(row, unit.difference());
        rows.push_back(std::move(row));
    }
    return rows;
}

report::PreparedReport auditReport(const Comparison &comparison, const ComparisonTitles &titles,
                                   const std::optional<QPageLayout> &layout)
{
    using namespace report;
    ReportTemplate t;
    t.name = QString::fromUtf16(AuditTableTitle);
    const QList<Column> cols = columns(titles);
    double width = 0;
    for (const Column &c : cols)
        width += c.width;

    Band header;
    header.name = u"PageHeader1"_s;
    header.kind = BandKind::PageHeader;
    header.height = 30;
    header.objects << text(u"Title"_s, 0, 0, width, 9, QString::fromUtf16(AuditTableTitle), 21, true,
                           Qt::AlignHCenter);
    header.objects << text(u"OldSide"_s, 0, 11, width - 32, 5, titles.oldCaption + u"：[OldSide]"_s);
    header.objects << text(u"NewSide"_s, 0, 16, width - 32, 5, titles.newCaption + u"：[NewSide]"_s);
    header.objects << text(u"Pages"_s, width - 32, 16, 32, 5, u"第[Page#]/[TotalPages#]页"_s, 12, false,
                           Qt::AlignRight);
    Band data;
    data.name = u"MasterData1"_s;
    data.kind = BandKind::MasterData;
    data.height = 6;
    data.dataSet = kDataSet;
    data.stretch = true;
    data.split = true;
    double left = 0;
    for (const Column &c : cols) {
        TextObject head = text(u"Head_"_s + c.field, left, 22, c.width, 8, c.title, 12, true, Qt::AlignHCenter);
        head.frame = true;
        head.fill = QColor(0xf2, 0xf2, 0xf2);
        header.objects << head;
        TextObject cell = text(u"Cell_"_s + c.field, left, 0, c.width, 6,
                               u"["_s + kDataSet + u".\""_s + c.field + u"\"]"_s, 12, false, c.align);
        cell.frame = true;
        cell.stretch = true;
        data.objects << cell;
        left += c.width;
    }
    t.bands << header << data;

    DataSet set;
    for (const Column &c : cols)
        set.fields << c.field;
    const int decimals = comparison.decimals;
    for (const AuditRow &row : auditRows(comparison)) {
        set.records << QVariantList{row.number, row.item, row.unit, numberText(row.oldTotal, decimals),
                                    numberText(row.newTotal, decimals), numberText(row.increase, decimals),
                                    numberText(row.decrease, decimals)};
    }

    ReportEngine engine;
    engine.setTemplate(t);
    engine.setDataSet(kDataSet, std::move(set));
    const QString oldSide = sideText(titles.oldSide);
    const QString newSide = sideText(titles.newSide);
    engine.setVariables([oldSide, newSide](const QString &name) -> QVariant {
        if (name == u"OldSide"_s)
            return oldSide;
        if (name == u"NewSide"_s)
            return newSide;
        return {};
    });
    engine.setPageLayout(layout ? *layout
                                : QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                              QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    return engine.prepare();
}

xls::Workbook comparisonWorkbook(const Comparison &comparison, const ComparisonTitles &titles)
{
    using namespace xls;
    const int decimals = comparison.decimals;
    CellFormat plain;
    plain.borderLeft = plain.borderTop = plain.borderRight = plain.borderBottom = true;
    CellFormat head = plain;
    head.bold = true;
    head.hAlign = HAlign::Center;
    head.fill = QColor(0xf2, 0xf2, 0xf2);
    CellFormat number = plain;
    number.hAlign = HAlign::Right;
    number.numberFormat = decimals > 0 ? u"0."_s + QString(decimals, u'#') : u"0"_s;
    CellFormat title;
    title.bold = true;
    title.fontPoints = 16;
    title.hAlign = HAlign::Center;

    auto put = [](Worksheet &s, int row, int col, std::variant<std::monostate, QString, double> value,
                  const CellFormat &format) { s.cells.push_back(Cell{row, col, std::move(value), format}); };
    // Numbers as the table shows them: rounded to the sheet's decimals.
    auto shown = [decimals](double v) { return formatQuantity(v, decimals).toDouble(); };

    Worksheet audit;
    audit.name = QString::fromUtf16(AuditTableTitle);
    const QList<Column> cols = columns(titles);
    put(audit, 0, 0, QString::fromUtf16(AuditTableTitle), title);
    audit.merges.push_back({0, 0, 0, int(cols.size()) - 1});
    put(audit, 1, 0, titles.oldCaption + u"："_s + sideText(titles.oldSide), CellFormat{});
    put(audit, 2, 0, titles.newCaption + u"："_s + sideText(titles.newSide), CellFormat{});
    const int widths[] = {48, 220, 56, 100, 100, 90, 90};
    for (int c = 0; c < int(cols.size()); ++c) {
        put(audit, 3, c, cols[c].title, head);
        audit.columnWidthPixels[c] = widths[c];
    }
    int r = 4;
    for (const AuditRow &row : auditRows(comparison)) {
        if (!row.number.isEmpty())
            put(audit, r, 0, double(row.number.toInt()), plain);
        else
            put(audit, r, 0, std::monostate{}, plain);
        put(audit, r, 1, row.item, plain);
        put(audit, r, 2, row.unit, plain);
        const std::optional<double> values[] = {row.oldTotal, row.newTotal, row.increase, row.decrease};
        for (int k = 0; k < 4; ++k) {
            if (values[k])
                put(audit, r, 3 + k, shown(*values[k]), number);
            else
                put(audit, r, 3 + k, std::monostate{}, number);
        }
        ++r;
    }

    Worksheet changes;
    changes.name = u"变更明细"_s;
    const QStringList heads = {u"类型"_s, titles.oldCaption + u"行号"_s, titles.newCaption + u"行号"_s,
                               u"计算部位"_s, u"项目名称"_s, titles.oldCaption + u"计算表达式"_s,
                               titles.newCaption + u"计算表达式"_s, titles.oldCaption + u"工程量"_s,
                               titles.newCaption + u"工程量"_s, u"差值"_s};
    const int changeWidths[] = {48, 60, 60, 140, 140, 220, 220, 90, 90, 90};
    for (int c = 0; c < heads.size(); ++c) {
        put(changes, 0, c, heads[c], head);
        changes.columnWidthPixels[c] = changeWidths[c];
    }
    r = 1;
    for (const LineChange &change : comparison.changes) {
        const ComparedLine *a = change.oldLine >= 0 && titles.oldSide ? &titles.oldSide->lines[size_t(change.oldLine)] : nullptr;
        const ComparedLine *b = change.newLine >= 0 && titles.newSide ? &titles.newSide->lines[size_t(change.newLine)] : nullptr;
        const ComparedLine *any = b ? b : a;
        if (!any)
            continue;
        put(changes, r, 0, changeKindText(change.kind), plain);
        put(changes, r, 1, a ? std::variant<std::monostate, QString, double>(double(a->row)) : std::monostate{}, plain);
        put(changes, r, 2, b ? std::variant<std::monostate, QString, double>(double(b->row)) : std::monostate{}, plain);
        put(changes, r, 3, any->position, plain);
        put(changes, r, 4, any->item, plain);
        put(changes, r, 5, a ? a->expression : QString(), plain);
        put(changes, r, 6, b ? b->expression : QString(), plain);
        double oldValue = 0, newValue = 0;
        bool oldNumber = false, newNumber = false;
        if (a && !a->error && !a->quantity.isEmpty()) {
            oldValue = a->quantity.toDouble(&oldNumber);
            put(changes, r, 7, oldNumber ? std::variant<std::monostate, QString, double>(oldValue) : a->quantity, number);
        } else {
            put(changes, r, 7, a && a->error ? u"错误"_s : QString(), number);
        }
        if (b && !b->error && !b->quantity.isEmpty()) {
            newValue = b->quantity.toDouble(&newNumber);
            put(changes, r, 8, newNumber ? std::variant<std::monostate, QString, double>(newValue) : b->quantity, number);
        } else {
            put(changes, r, 8, b && b->error ? u"错误"_s : QString(), number);
        }
        if (oldNumber || newNumber)
            put(changes, r, 9, shown(newValue - oldValue), number);
        else
            put(changes, r, 9, std::monostate{}, number);
        ++r;
    }

    Workbook book;
    book.sheets << audit << changes;
    return book;
}

} // namespace qv
