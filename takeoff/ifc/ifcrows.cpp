#include "ifcrows.h"

#include "evaluator.h"
#include "texthelpers.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace qv::ifc {

namespace {

// Note text must not close its brackets early or end the scan.
// The sheet checks an expression's brackets and operators before it drops the notes, so a
// note keeps only what cannot upset that (full-width forms count as their ASCII ones).
QString noteText(const QString &name)
{
    QString text = ToHalfWidth(name);
    for (QChar &c : text) {
        if (c.unicode() < 0x80 && !c.isLetterOrNumber() && c != u'-' && c != u'_' && c != u'.')
            c = u' ';
        else if (!c.isPrint())
            c = u' ';
    }
    return text.simplified();
}

// Quantities beyond this are damage, not a building.
constexpr double LargestQuantity = 1e9;

QStringList volumeNames()
{
    return {u"NetVolume"_s, u"GrossVolume"_s};
}

// The quantity-set names tried in order, per kind of element.
QStringList takenNames(Category c)
{
    switch (c) {
    case Category::Roof:
        return {u"NetArea"_s, u"GrossArea"_s, u"ProjectedArea"_s};
    case Category::Covering:
        return {u"NetArea"_s, u"GrossArea"_s};
    case Category::Railing:
        return {u"Length"_s};
    case Category::Door:
    case Category::Window:
        return {};
    default:
        return volumeNames();
    }
}

// Sets of quantity-set dimensions whose product gives the gross quantity, per kind.
QList<QStringList> dimensionSets(Category c)
{
    switch (c) {
    case Category::Wall:
        return {{u"Length"_s, u"Height"_s, u"Width"_s}};
    case Category::Slab:
        return {{u"NetArea"_s, u"Width"_s}, {u"GrossArea"_s, u"Width"_s},
                {u"Length"_s, u"Width"_s, u"Depth"_s}};
    case Category::Beam:
    case Category::Column:
    case Category::Pile:
        return {{u"Length"_s, u"CrossSectionArea"_s}, {u"Length"_s, u"Width"_s, u"Height"_s}};
    case Category::Footing:
        return {{u"Length"_s, u"Width"_s, u"Height"_s}, {u"Length"_s, u"CrossSectionArea"_s}};
    default:
        return {};
    }
}

QString solidText(const Solid &s, Category c, bool areaOnly)
{
    const QString d = formatNumber(s.depth, true);
    switch (s.shape) {
    case Solid::Rectangle: {
        const QString x = formatNumber(s.x, true), y = formatNumber(s.y, true);
        if (areaOnly)
            return x + u'*' + y;
        // A wall reads length*height*thickness.
        if (c == Category::Wall)
            return s.x >= s.y ? x + u'*' + d + u'*' + y : y + u'*' + d + u'*' + x;
        return x + u'*' + y + u'*' + d;
    }
    case Solid::Circle: {
        const QString r = formatNumber(s.radius, true);
        return u"3.14159265*"_s + r + u'*' + r + (areaOnly ? QString() : u'*' + d);
    }
    case Solid::Polygon:
        return formatNumber(s.area) + (areaOnly ? QString() : u'*' + d);
    }
    return {};
}

QString openingTerms(const std::vector<Opening> &openings)
{
    QString out;
    for (const Opening &o : openings) {
        if (o.hasDimensions) {
            out += u'-' + formatNumber(o.width, true) + u'*' + formatNumber(o.height, true) + u'*'
                   + formatNumber(o.depth, true);
        } else {
            out += u'-' + formatNumber(o.volume);
        }
        out += u'[' + noteText(o.note) + u']';
    }
    return out;
}

bool openingsMeasured(const std::vector<Opening> &openings)
{
    return std::all_of(openings.begin(), openings.end(),
                       [](const Opening &o) { return o.hasDimensions || o.volume > 0; });
}

} // namespace

ItemNames defaultItemNames()
{
    static const char16_t *names[CategoryCount] = {u"墙体", u"楼板", u"梁",  u"柱",  u"基础",  u"桩",
                                                   u"楼梯", u"屋面", u"门", u"窗", u"栏杆", u"装饰面层"};
    ItemNames out;
    for (int k = 0; k < CategoryCount; ++k)
        out.insert(categoryKey(Category(k)), QString::fromUtf16(names[k]));
    return out;
}

QString sourceText(Source source)
{
    switch (source) {
    case Source::QuantitySet:
        return u"工程量集"_s;
    case Source::Geometry:
        return u"几何"_s;
    case Source::Kernel:
        return u"实体"_s;
    case Source::Count:
        return u"构件计数"_s;
    case Source::None:
        break;
    }
    return u"无"_s;
}

QuantityKind quantityKindOf(Category c)
{
    switch (c) {
    case Category::Roof:
    case Category::Covering:
        return {u"面积"_s, u"m2"_s};
    case Category::Railing:
        return {u"长度"_s, u"m"_s};
    case Category::Door:
    case Category::Window:
        return {u"数量"_s, u"樘"_s};
    default:
        return {u"体积"_s, u"m3"_s};
    }
}

QString formatNumber(double value, bool dimension)
{
    QString text = QString::number(value, 'f', 4);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    if (text == u"-0")
        text = u"0"_s;
    if (dimension && !text.contains(u'.'))
        text += u".0"_s;
    return text;
}

RowBuilder::RowBuilder(int decimals, ItemNames names)
    : m_decimals(std::clamp(decimals, 0, 7)), m_names(std::move(names)), m_eval(std::make_unique<Evaluator>())
{
    m_eval->setShowsMessages(false);
}

RowBuilder::~RowBuilder() = default;

bool RowBuilder::evaluate(const QString &expression, double &value)
{
    m_eval->setExpression(ToHalfWidth(expression));
    value = m_eval->calculate();
    return !m_eval->failed() && !m_eval->undeclared() && std::isfinite(value);
}

bool RowBuilder::matches(const QString &expression, double target)
{
    double value = 0;
    if (!evaluate(expression, value))
        return false;
    const double tolerance = 0.5 * std::pow(10.0, -m_decimals) + 1e-9;
    return std::abs(value - target) <= tolerance;
}

QString RowBuilder::expressionFor(const Element &el, Source source, double target, const QString &note)
{
    const QString tail = u'[' + note + u']';
    QStringList candidates;
    if (source == Source::QuantitySet) {
        const bool volume = quantityKindOf(el.category).unit == u"m3";
        for (const QStringList &set : dimensionSets(el.category)) {
            QStringList factors;
            double gross = 1;
            for (const QString &name : set) {
                double v = 0;
                if (!el.quantity(name, v) || v <= 0)
                    break;
                factors << formatNumber(v, true);
                gross *= v;
            }
            if (factors.size() != set.size())
                continue;
            const QString product = factors.join(u'*') + tail;
            if (volume && !el.openings.empty() && openingsMeasured(el.openings))
                candidates << product + openingTerms(el.openings);
            candidates << product;
            // The openings as the one number the model's own quantities give.
            if (gross - target > 0)
                candidates << product + u'-' + formatNumber(gross - target) + u"[洞口]"_s;
        }
    } else if (source == Source::Geometry) {
        const bool areaOnly = quantityKindOf(el.category).unit == u"m2";
        QStringList parts;
        for (const Solid &s : el.solids)
            parts << solidText(s, el.category, areaOnly);
        if (!parts.isEmpty())
            candidates << parts.join(u'+') + tail + (areaOnly ? QString() : openingTerms(el.openings));
    } else if (source == Source::Count) {
        if (el.overallWidth > 0 && el.overallHeight > 0)
            candidates << u"1["_s + note + u' ' + formatNumber(el.overallWidth, true) + u'×'
                              + formatNumber(el.overallHeight, true) + u']';
    }
    candidates << formatNumber(target) + tail;
    for (const QString &c : candidates) {
        if (matches(c, target))
            return c;
    }
    return formatNumber(target);
}

ImportRow RowBuilder::rowFor(const Model &model, const Element &el)
{
    ImportRow row;
    row.storey = el.storey;
    row.storeyName = el.storey >= 0 ? model.storeys[size_t(el.storey)].name : u"未分楼层"_s;
    row.elementName = !el.name.isEmpty() ? el.name : !el.tag.isEmpty() ? el.tag : el.globalId;
    row.category = el.category;
    row.position = row.storeyName + u' ' + row.elementName;
    row.item = m_names.value(categoryKey(el.category));
    if (row.item.isEmpty())
        row.item = defaultItemNames().value(categoryKey(el.category));
    row.globalId = el.globalId;
    const QuantityKind kind = quantityKindOf(el.category);
    row.unit = kind.unit;
    const QString note = noteText(row.elementName);

    if (el.category == Category::Door || el.category == Category::Window) {
        row.source = Source::Count;
        row.quantity = 1;
    } else {
        for (const QString &name : takenNames(el.category)) {
            double v = 0;
            if (el.quantity(name, v) && v > 0 && v < LargestQuantity) {
                row.source = Source::QuantitySet;
                row.quantity = v;
                break;
            }
        }
        if (row.source == Source::None && el.geometryKnown && openingsMeasured(el.openings)) {
            double v = 0;
            for (const Solid &s : el.solids)
                v += kind.unit == u"m2" ? s.area : kind.unit == u"m3" ? s.volume() : 0;
            if (kind.unit == u"m3") {
                for (const Opening &o : el.openings)
                    v -= o.volume;
            }
            if (v > 0 && v < LargestQuantity) {
                row.source = Source::Geometry;
                row.quantity = v;
            }
        }
        if (row.source == Source::None && el.measured && kind.unit == u"m3") {
            // The openings' real shapes cut out where the kernel could; else their sizes.
            double v = el.measuredVolume;
            if (el.netMeasured) {
                v = el.measuredNetVolume;
            } else if (openingsMeasured(el.openings)) {
                for (const Opening &o : el.openings)
                    v -= o.volume;
            } else {
                v = -1;
            }
            if (v > 0 && v < LargestQuantity) {
                row.source = Source::Kernel;
                row.quantity = v;
            }
        }
    }
    if (row.source == Source::None && el.measuredLength > 0 && el.measuredLength < LargestQuantity
        && kind.unit == u"m") {
        // A railing's length is the length of its swept disks' paths.
        row.source = Source::Kernel;
        row.quantity = el.measuredLength;
    }
    if (row.source == Source::Kernel) {
        // The measured quantity itself, with the shape's kind beside the element's name.
        row.expression = formatNumber(row.quantity) + u'[' + note + u' ' + el.shapeKind
                         + (el.netMeasured && !el.openings.empty() && kind.unit == u"m3" ? u" 扣洞口"_s : QString())
                         + u']';
        double check = 0;
        if (!matches(row.expression, row.quantity) || !evaluate(row.expression, check))
            row.expression = formatNumber(row.quantity);
    } else if (row.source != Source::None) {
        row.expression = expressionFor(el, row.source, row.quantity, note);
    } else if (kind.unit != u"m3" && kind.unit != u"m2") {
        // A length comes from the paths of swept disks; other shapes have no axis to measure.
        if (!el.measured && !el.geometryKnown && !el.bodyProblem.isEmpty())
            row.reason = u"无工程量集；"_s + el.bodyProblem;
        else if (el.measured)
            row.reason = u"无工程量集；形体是%1，没有可量%2的轴线"_s.arg(el.shapeKind, kind.what);
        else
            row.reason = u"无工程量集；%1不能由形体算出"_s.arg(kind.what);
    } else if (!el.geometryKnown && !el.measured) {
        row.reason = u"无工程量集；"_s + el.bodyProblem;
    } else if (!el.geometryKnown && kind.unit == u"m2") {
        row.reason = u"无工程量集；%1的面积不能由形体算出"_s.arg(el.shapeKind);
    } else if (!openingsMeasured(el.openings)) {
        row.reason = u"无工程量集；其洞口的大小无法得知"_s;
    } else {
        row.reason = u"无工程量集；由形体算出的%1不在合理范围内"_s.arg(kind.what);
    }
    return row;
}

std::vector<ImportRow> RowBuilder::build(const Model &model)
{
    std::vector<ImportRow> rows;
    rows.reserve(model.elements.size());
    for (const Element &el : model.elements)
        rows.push_back(rowFor(model, el));
    const int none = int(model.storeys.size());
    std::stable_sort(rows.begin(), rows.end(), [none](const ImportRow &a, const ImportRow &b) {
        const int sa = a.storey < 0 ? none : a.storey, sb = b.storey < 0 ? none : b.storey;
        if (sa != sb)
            return sa < sb;
        return int(a.category) < int(b.category);
    });
    return rows;
}

} // namespace qv::ifc
