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

// A kernel-measured host: each opening as what its real shape takes out, else its sizes.
QString cutTerms(const std::vector<Opening> &openings)
{
    QString out;
    for (const Opening &o : openings) {
        if (o.cutMeasured)
            out += u'-' + formatNumber(o.cutVolume) + u'[' + noteText(o.note) + u']';
        else
            out += openingTerms({o});
    }
    return out;
}

bool openingsCut(const std::vector<Opening> &openings)
{
    return std::all_of(openings.begin(), openings.end(),
                       [](const Opening &o) { return o.cutMeasured || o.hasDimensions || o.volume > 0; });
}

// The gross volume in the quantity sets: GrossVolume, else the dimensions' product where the
// set gives a net volume (a set without volumes is not meant to give them); 0 when none.
double grossFromSets(const Element &el)
{
    double v = 0;
    if (el.quantity(u"GrossVolume"_s, v) && v > 0)
        return v;
    if (!el.quantity(u"NetVolume"_s, v))
        return 0;
    for (const QStringList &set : dimensionSets(el.category)) {
        if (set.contains(u"NetArea"_s))
            continue;
        double product = 1;
        for (const QString &name : set) {
            if (!el.quantity(name, v) || v <= 0) {
                product = 0;
                break;
            }
            product *= v;
        }
        if (product > 0)
            return product;
    }
    return 0;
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

bool followsOpeningRule(Category category)
{
    return category == Category::Wall || category == Category::Slab;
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

RowBuilder::RowBuilder(int decimals, ItemNames names, OpeningRule rule)
    : m_decimals(std::clamp(decimals, 0, 7)), m_names(std::move(names)), m_rule(rule),
      m_eval(std::make_unique<Evaluator>())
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

QString RowBuilder::expressionFor(const Element &el, Source source, double target, const QString &note,
                                  const std::vector<Opening> &deducted, bool allDeducted, double gross)
{
    const QString tail = u'[' + note + u']';
    QStringList candidates;
    if (source == Source::QuantitySet) {
        const bool volume = quantityKindOf(el.category).unit == u"m3";
        for (const QStringList &set : dimensionSets(el.category)) {
            QStringList factors;
            double product = 1;
            for (const QString &name : set) {
                double v = 0;
                if (!el.quantity(name, v) || v <= 0)
                    break;
                factors << formatNumber(v, true);
                product *= v;
            }
            if (factors.size() != set.size())
                continue;
            const QString text = factors.join(u'*') + tail;
            if (volume && !deducted.empty() && openingsMeasured(deducted))
                candidates << text + openingTerms(deducted);
            candidates << text;
            // The openings as the one number the model's own quantities give.
            if (allDeducted && product - target > 0)
                candidates << text + u'-' + formatNumber(product - target) + u"[洞口]"_s;
        }
        if (gross > 0 && !deducted.empty())
            candidates << formatNumber(gross) + tail + openingTerms(deducted);
    } else if (source == Source::Geometry) {
        const bool areaOnly = quantityKindOf(el.category).unit == u"m2";
        QStringList parts;
        for (const Solid &s : el.solids)
            parts << solidText(s, el.category, areaOnly);
        if (!parts.isEmpty())
            candidates << parts.join(u'+') + tail + (areaOnly ? QString() : openingTerms(deducted));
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

QString RowBuilder::kernelExpression(const Element &el, double target, const QString &note,
                                     const std::vector<Opening> &deducted, bool allDeducted)
{
    // The measured quantity itself, with the shape's kind beside the element's name, and each
    // opening taken out as its own term.
    const QString tail = u'[' + note + u' ' + el.shapeKind + u']';
    QStringList candidates;
    if (openingsCut(deducted))
        candidates << formatNumber(el.measuredVolume) + tail + cutTerms(deducted);
    if (allDeducted)
        candidates << formatNumber(target) + u'[' + note + u' ' + el.shapeKind
                              + (el.netMeasured && !el.openings.empty() ? u" 扣洞口"_s : QString()) + u']';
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
    if (!el.wholeName.isEmpty())
        row.elementName = el.wholeName + u' ' + row.elementName;
    row.category = el.category;
    row.position = row.storeyName + u' ' + row.elementName;
    row.item = m_names.value(categoryKey(el.category));
    if (row.item.isEmpty())
        row.item = defaultItemNames().value(categoryKey(el.category));
    row.globalId = el.globalId;
    const QuantityKind kind = quantityKindOf(el.category);
    row.unit = kind.unit;
    const QString note = noteText(row.elementName);
    const bool volumeKind = kind.unit == u"m3";

    // The openings this row takes out. One of unknown size is taken out: leaving it in would
    // rest on a guess.
    std::vector<Opening> deducted;
    for (const Opening &o : el.openings) {
        const bool big = o.faceArea <= 0 || o.faceArea >= m_rule.threshold - 1e-9;
        if (!followsOpeningRule(el.category) || (m_rule.net && big)) {
            deducted.push_back(o);
        } else if (volumeKind) {
            row.openingsLeft << noteText(o.note)
                                    + (o.faceArea > 0 ? u' ' + formatNumber(o.faceArea) + u"m²"_s : QString());
        }
    }
    const bool allDeducted = deducted.size() == el.openings.size();
    double gross = 0; // the quantity sets' gross volume the row's openings come off

    if (el.category == Category::Door || el.category == Category::Window) {
        row.source = Source::Count;
        row.quantity = 1;
    } else {
        double v = 0;
        if (!volumeKind) {
            for (const QString &name : takenNames(el.category)) {
                if (el.quantity(name, v) && v > 0 && v < LargestQuantity) {
                    row.source = Source::QuantitySet;
                    row.quantity = v;
                    break;
                }
            }
        } else if (allDeducted && el.quantity(u"NetVolume"_s, v) && v > 0 && v < LargestQuantity) {
            // The model's own net volume takes out every opening, as this row does.
            row.source = Source::QuantitySet;
            row.quantity = v;
        } else if (openingsMeasured(deducted) && (gross = grossFromSets(el)) > 0) {
            v = gross;
            for (const Opening &o : deducted)
                v -= o.volume;
            if (v > 0 && v < LargestQuantity) {
                row.source = Source::QuantitySet;
                row.quantity = v;
            }
        }
        if (row.source == Source::None && el.geometryKnown && openingsMeasured(deducted)) {
            v = 0;
            for (const Solid &s : el.solids)
                v += kind.unit == u"m2" ? s.area : volumeKind ? s.volume() : 0;
            if (volumeKind) {
                for (const Opening &o : deducted)
                    v -= o.volume;
            }
            if (v > 0 && v < LargestQuantity) {
                row.source = Source::Geometry;
                row.quantity = v;
            }
        }
        if (row.source == Source::None && el.measured && volumeKind) {
            // The openings' real shapes cut out where the kernel could; else their sizes.
            v = -1;
            if (openingsCut(deducted)) {
                v = el.measuredVolume;
                for (const Opening &o : deducted)
                    v -= o.cutMeasured ? o.cutVolume : o.volume;
            } else if (allDeducted && el.netMeasured) {
                v = el.measuredNetVolume;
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
        row.expression = kernelExpression(el, row.quantity, note, deducted, allDeducted);
    } else if (row.source != Source::None) {
        row.expression = expressionFor(el, row.source, row.quantity, note, deducted, allDeducted, gross);
    } else if (kind.unit != u"m3" && kind.unit != u"m2") {
        // A length comes from the paths of swept disks; other shapes have no axis to measure.
        if (!el.measured && !el.geometryKnown && !el.bodyProblem.isEmpty())
            row.reason = u"无工程量集；"_s + el.bodyProblem;
        else if (el.measured)
            row.reason = u"无工程量集；形体是%1，没有可量%2的轴线"_s.arg(el.shapeKind, kind.what);
        else
            row.reason = u"无工程量集；%1不能由形体算出"_s.arg(kind.what);
    } else if (!allDeducted && el.quantities.contains(u"NetVolume"_s) && !el.geometryKnown && !el.measured) {
        row.reason = u"工程量集只有扣除全部洞口的净体积，没有毛体积，不能只扣除大洞口；"_s + el.bodyProblem;
    } else if (!el.geometryKnown && !el.measured) {
        row.reason = u"无工程量集；"_s + el.bodyProblem;
    } else if (!el.geometryKnown && kind.unit == u"m2") {
        row.reason = u"无工程量集；%1的面积不能由形体算出"_s.arg(el.shapeKind);
    } else if (!openingsMeasured(deducted)) {
        row.reason = u"无工程量集；其洞口的大小无法得知"_s;
    } else {
        row.reason = u"无工程量集；由形体算出的%1不在合理范围内"_s.arg(kind.what);
    }
    if (row.source == Source::None)
        row.openingsLeft.clear();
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
