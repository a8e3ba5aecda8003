#include "ifcmodel.h"

#include "bodyshape.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace qv::ifc {

namespace {

struct TypeOfCategory
{
    const char *type;
    Category category;
};

const TypeOfCategory ElementTypes[] = {
    {"IFCWALL", Category::Wall},           {"IFCWALLSTANDARDCASE", Category::Wall},
    {"IFCWALLELEMENTEDCASE", Category::Wall}, {"IFCSLAB", Category::Slab},
    {"IFCSLABSTANDARDCASE", Category::Slab}, {"IFCSLABELEMENTEDCASE", Category::Slab},
    {"IFCBEAM", Category::Beam},           {"IFCBEAMSTANDARDCASE", Category::Beam},
    {"IFCCOLUMN", Category::Column},       {"IFCCOLUMNSTANDARDCASE", Category::Column},
    {"IFCFOOTING", Category::Footing},     {"IFCPILE", Category::Pile},
    {"IFCSTAIR", Category::Stair},         {"IFCSTAIRFLIGHT", Category::Stair},
    {"IFCROOF", Category::Roof},           {"IFCDOOR", Category::Door},
    {"IFCDOORSTANDARDCASE", Category::Door}, {"IFCWINDOW", Category::Window},
    {"IFCWINDOWSTANDARDCASE", Category::Window}, {"IFCRAILING", Category::Railing},
    {"IFCCOVERING", Category::Covering},
};

double prefixFactor(const QString &prefix)
{
    static const QHash<QString, double> factors{
        {u"EXA"_s, 1e18},  {u"PETA"_s, 1e15}, {u"TERA"_s, 1e12},  {u"GIGA"_s, 1e9},
        {u"MEGA"_s, 1e6},  {u"KILO"_s, 1e3},  {u"HECTO"_s, 1e2},  {u"DECA"_s, 1e1},
        {u"DECI"_s, 1e-1}, {u"CENTI"_s, 1e-2}, {u"MILLI"_s, 1e-3}, {u"MICRO"_s, 1e-6},
        {u"NANO"_s, 1e-9}, {u"PICO"_s, 1e-12}, {u"FEMTO"_s, 1e-15}, {u"ATTO"_s, 1e-18}};
    return factors.value(prefix, 1.0);
}

class Reader
{
public:
    explicit Reader(const StepFile &file) : f(file) {}

    const StepFile &f;
    Model model;

    // The kernel-measured volume each opening takes out of its host, by host << 32 | opening.
    std::unordered_map<std::uint64_t, double> openingCuts;

    // Which unit types the file sets; the rest follow the length unit.
    bool haveArea = false, haveVolume = false;

    // The factor of a named unit to SI, with its unit type; false when unknown.
    bool unitFactor(std::uint32_t id, QString &unitType, double &factor, int depth = 0)
    {
        if (depth > 8 || !f.contains(id))
            return false;
        const StepEntity unit = f.entity(id);
        if (unit.type == "IFCSIUNIT") {
            unitType = unit.enumValue(1);
            const double p = prefixFactor(unit.enumValue(2));
            const QString name = unit.enumValue(3);
            factor = name == u"SQUARE_METRE" ? p * p : name == u"CUBIC_METRE" ? p * p * p : p;
            return true;
        }
        if (unit.type == "IFCCONVERSIONBASEDUNIT" || unit.type == "IFCCONVERSIONBASEDUNITWITHOFFSET") {
            unitType = unit.enumValue(1);
            const std::uint32_t measure = unit.ref(3);
            if (!f.contains(measure))
                return false;
            const StepEntity m = f.entity(measure);
            double value = 0;
            if (!m.number(0, value))
                return false;
            QString innerType;
            double inner = 1;
            if (!unitFactor(m.ref(1), innerType, inner, depth + 1))
                inner = 1;
            factor = value * inner;
            return factor > 0 && std::isfinite(factor);
        }
        return false;
    }

    void readUnits()
    {
        std::uint32_t assignment = 0;
        for (std::uint32_t project : f.instancesOf({"IFCPROJECT"})) {
            assignment = f.entity(project).ref(8);
            model.projectId = f.entity(project).text(0);
            break;
        }
        if (!assignment || f.typeOf(assignment) != "IFCUNITASSIGNMENT") {
            const auto all = f.instancesOf({"IFCUNITASSIGNMENT"});
            assignment = all.empty() ? 0 : all.front();
        }
        if (!assignment)
            return;
        for (std::uint32_t unit : f.entity(assignment).refs(0)) {
            QString type;
            double factor = 1;
            if (!unitFactor(unit, type, factor))
                continue;
            if (type == u"LENGTHUNIT") {
                model.lengthFactor = factor;
            } else if (type == u"AREAUNIT") {
                model.areaFactor = factor;
                haveArea = true;
            } else if (type == u"VOLUMEUNIT") {
                model.volumeFactor = factor;
                haveVolume = true;
            } else if (type == u"PLANEANGLEUNIT") {
                model.angleFactor = factor;
            }
        }
        if (!haveArea)
            model.areaFactor = model.lengthFactor * model.lengthFactor;
        if (!haveVolume)
            model.volumeFactor = model.lengthFactor * model.lengthFactor * model.lengthFactor;
    }

    void readStoreys()
    {
        for (std::uint32_t id : f.instancesOf({"IFCBUILDINGSTOREY"})) {
            const StepEntity e = f.entity(id);
            Storey s;
            s.id = id;
            s.name = e.text(2);
            if (s.name.isEmpty())
                s.name = e.text(7);
            if (s.name.isEmpty())
                s.name = u"楼层#%1"_s.arg(id);
            double elevation = 0;
            if (e.number(9, elevation))
                s.elevation = elevation * model.lengthFactor;
            model.storeys.push_back(s);
        }
        std::stable_sort(model.storeys.begin(), model.storeys.end(),
                         [](const Storey &a, const Storey &b) { return a.elevation < b.elevation; });
    }

    // --- Geometry ------------------------------------------------------------------------
    bool polygonArea(std::uint32_t curve, double &area)
    {
        if (!f.contains(curve))
            return false;
        const StepEntity c = f.entity(curve);
        std::vector<std::pair<double, double>> points;
        if (c.type == "IFCPOLYLINE") {
            for (std::uint32_t p : c.refs(0)) {
                if (!f.contains(p))
                    return false;
                const StepEntity point = f.entity(p);
                const StepValue &coords = point.arg(0);
                if (coords.items.size() < 2 || !coords.items[0].isNumber() || !coords.items[1].isNumber())
                    return false;
                points.emplace_back(coords.items[0].number, coords.items[1].number);
            }
        } else if (c.type == "IFCINDEXEDPOLYCURVE") {
            // Only straight segments: an arc makes the area something else.
            for (const StepValue &segment : c.arg(1).items) {
                if (segment.kind != StepValue::Typed || segment.text != u"IFCLINEINDEX")
                    return false;
            }
            if (!f.contains(c.ref(0)))
                return false;
            const StepEntity list = f.entity(c.ref(0));
            if (list.type != "IFCCARTESIANPOINTLIST2D")
                return false;
            for (const StepValue &coords : list.arg(0).items) {
                if (coords.items.size() < 2 || !coords.items[0].isNumber() || !coords.items[1].isNumber())
                    return false;
                points.emplace_back(coords.items[0].number, coords.items[1].number);
            }
        } else {
            return false;
        }
        if (points.size() < 3)
            return false;
        double twice = 0;
        for (size_t k = 0; k < points.size(); ++k) {
            const auto &a = points[k];
            const auto &b = points[(k + 1) % points.size()];
            twice += a.first * b.second - b.first * a.second;
        }
        area = std::abs(twice) / 2 * model.lengthFactor * model.lengthFactor;
        return std::isfinite(area);
    }

    bool profile(std::uint32_t id, Solid &solid)
    {
        if (!f.contains(id))
            return false;
        const StepEntity p = f.entity(id);
        const double lf = model.lengthFactor;
        if (p.type == "IFCRECTANGLEPROFILEDEF") {
            double x = 0, y = 0;
            if (!p.number(3, x) || !p.number(4, y) || x <= 0 || y <= 0)
                return false;
            solid.shape = Solid::Rectangle;
            solid.x = x * lf;
            solid.y = y * lf;
            solid.area = solid.x * solid.y;
            return true;
        }
        if (p.type == "IFCCIRCLEPROFILEDEF") {
            double r = 0;
            if (!p.number(3, r) || r <= 0)
                return false;
            solid.shape = Solid::Circle;
            solid.radius = r * lf;
            solid.area = M_PI * solid.radius * solid.radius;
            return true;
        }
        if (p.type == "IFCARBITRARYCLOSEDPROFILEDEF" || p.type == "IFCARBITRARYPROFILEDEFWITHVOIDS") {
            double outer = 0;
            if (!polygonArea(p.ref(2), outer))
                return false;
            if (p.type == "IFCARBITRARYPROFILEDEFWITHVOIDS") {
                for (std::uint32_t inner : p.refs(3)) {
                    double hole = 0;
                    if (!polygonArea(inner, hole))
                        return false;
                    outer -= hole;
                }
            }
            if (outer <= 0)
                return false;
            solid.shape = Solid::Polygon;
            solid.area = outer;
            return true;
        }
        unknownType = p.type;
        return false;
    }

    // The solids of a representation item; false when one is of a kind not computed.
    bool items(const std::vector<std::uint32_t> &ids, double scale, std::vector<Solid> &out, int depth)
    {
        if (depth > 8)
            return false;
        for (std::uint32_t id : ids) {
            if (!f.contains(id))
                return false;
            const StepEntity item = f.entity(id);
            if (item.type == "IFCEXTRUDEDAREASOLID") {
                Solid s;
                if (!profile(item.ref(0), s))
                    return false;
                double d = 0;
                if (!item.number(3, d) || d <= 0)
                    return false;
                double sine = 1;
                if (f.contains(item.ref(2))) {
                    const StepEntity dir = f.entity(item.ref(2));
                    const auto &r = dir.arg(0).items;
                    double len = 0, z = 0;
                    for (size_t k = 0; k < r.size(); ++k) {
                        len += r[k].number * r[k].number;
                        if (k == 2)
                            z = r[k].number;
                    }
                    if (len <= 0)
                        return false;
                    sine = std::abs(z) / std::sqrt(len);
                }
                s.depth = d * model.lengthFactor * sine;
                if (scale != 1) {
                    s.x *= scale;
                    s.y *= scale;
                    s.radius *= scale;
                    s.area *= scale * scale;
                    s.depth *= scale;
                }
                if (s.depth <= 0)
                    return false;
                out.push_back(s);
            } else if (item.type == "IFCMAPPEDITEM") {
                if (!f.contains(item.ref(0)))
                    return false;
                const StepEntity map = f.entity(item.ref(0));
                double itemScale = 1;
                if (f.contains(item.ref(1))) {
                    const StepEntity target = f.entity(item.ref(1));
                    if (target.type == "IFCCARTESIANTRANSFORMATIONOPERATOR3DNONUNIFORM")
                        return false;
                    double value = 1;
                    if (target.number(3, value))
                        itemScale = value;
                }
                if (!f.contains(map.ref(1)))
                    return false;
                const StepEntity rep = f.entity(map.ref(1));
                if (!items(rep.refs(3), scale * itemScale, out, depth + 1))
                    return false;
            } else {
                unknownType = item.type;
                return false;
            }
        }
        return true;
    }

    // The first entity an items() or profile() call could not compute.
    QByteArray unknownType;

    void readBody(std::uint32_t product, std::vector<Solid> &solids, bool &known)
    {
        QString problem;
        readBody(product, solids, known, problem);
    }

    // The absolute placement of a product (its chain of local placements).
    bool absolutePlacement(std::uint32_t product, geometry::Frame &frame)
    {
        frame = geometry::Frame();
        if (!f.contains(product))
            return false;
        std::uint32_t at = f.entity(product).ref(5);
        BodyShapes shapes(f);
        for (int step = 0; at != 0 && step < 64; ++step) {
            if (!f.contains(at) || f.typeOf(at) != "IFCLOCALPLACEMENT")
                return false;
            const StepEntity local = f.entity(at);
            geometry::Frame relative;
            if (!shapes.placementOf(local.ref(1), relative))
                return false;
            frame = frame.within(relative);
            at = local.ref(0);
        }
        return at == 0;
    }

    // The item ids of a product's body representation (0 when it has none).
    std::uint32_t bodyOf(std::uint32_t product, QString &problem)
    {
        problem = u"模型中没有其形体"_s;
        if (!f.contains(product))
            return 0;
        const std::uint32_t shape = f.entity(product).ref(6);
        if (!f.contains(shape))
            return 0;
        std::uint32_t body = 0;
        for (std::uint32_t rep : f.entity(shape).refs(2)) {
            if (!f.contains(rep))
                continue;
            const StepEntity r = f.entity(rep);
            if (r.text(1).compare(u"Body"_s, Qt::CaseInsensitive) == 0)
                return rep;
            const QString type = r.text(2);
            if (!body && (type == u"SweptSolid" || type == u"MappedRepresentation"))
                body = rep;
        }
        problem = u"形体没有实体（Body）表示"_s;
        return body;
    }

    // Measures an element's body with the kernel, and its net volume with the real shapes of
    // its openings cut out; false with `problem` when it cannot.
    bool measureBody(Element &el, const std::vector<std::uint32_t> &openings, QString &problem)
    {
        const std::uint32_t body = bodyOf(el.id, problem);
        if (!body)
            return false;
        BodyShapes shapes(f);
        shapes.setAngleFactor(model.angleFactor);
        std::vector<BodyShapes::Resolved> resolved;
        QString kind;
        if (!shapes.resolve(f.entity(body).refs(3), resolved, kind, problem))
            return false;
        const double tolerance = 1e-4 / model.lengthFactor;
        const double cube = model.lengthFactor * model.lengthFactor * model.lengthFactor;
        // Items are measured one by one and added, as the extrusions are: fusing them costs
        // far more and they seldom overlap.
        double total = 0;
        for (const BodyShapes::Resolved &r : resolved) {
            const geometry::Measured part = geometry::measureVolume(r.node, tolerance);
            if (!part.ok) {
                problem = u"%1：%2"_s.arg(kind, QString::fromStdString(part.problem));
                return false;
            }
            total += part.volume;
        }
        el.measured = true;
        el.measuredVolume = total * cube;
        el.shapeKind = kind;
        // Bars and railings: the length of their paths.
        double along = 0;
        for (const BodyShapes::Resolved &r : resolved) {
            double tightest = 0;
            const double l = r.node.kind == geometry::ShapeNode::SweptDisk ? geometry::pathLength(r.node.path, tightest) : -1;
            if (!(l > 0)) {
                along = 0;
                break;
            }
            along += l;
        }
        el.measuredLength = along * model.lengthFactor;
        problem.clear();
        if (resolved.size() != 1)
            return true;
        const geometry::ShapeNode whole = std::move(resolved.front().node);
        // The openings' bodies, placed relative to the element.
        geometry::Frame host;
        if (openings.empty() || !absolutePlacement(el.id, host))
            return true;
        const geometry::Frame toHost = host.inverse();
        geometry::ShapeNode net;
        net.kind = geometry::ShapeNode::Difference;
        net.children.push_back(whole);
        std::vector<std::pair<std::uint32_t, geometry::ShapeNode>> cuts;
        for (std::uint32_t o : openings) {
            geometry::Frame at;
            QString why;
            const std::uint32_t ob = bodyOf(o, why);
            if (!ob || !absolutePlacement(o, at))
                return true;
            std::vector<BodyShapes::Resolved> parts;
            QString okind;
            if (!shapes.resolve(f.entity(ob).refs(3), parts, okind, why, at.within(toHost)))
                return true;
            geometry::ShapeNode cut;
            cut.kind = geometry::ShapeNode::Intersection;
            cut.children.push_back(whole);
            if (parts.size() == 1) {
                cut.children.push_back(parts.front().node);
            } else {
                geometry::ShapeNode all;
                all.kind = geometry::ShapeNode::Union;
                for (const BodyShapes::Resolved &r : parts)
                    all.children.push_back(r.node);
                cut.children.push_back(std::move(all));
            }
            cuts.emplace_back(o, std::move(cut));
            for (BodyShapes::Resolved &r : parts)
                net.children.push_back(std::move(r.node));
        }
        const geometry::Measured cut = geometry::measureVolume(net, tolerance);
        if (!cut.ok)
            return true;
        el.netMeasured = true;
        el.measuredNetVolume = cut.volume * cube;
        // What each opening takes out on its own, so that the rows can leave small ones in.
        // Kept only when the parts add up to the whole cut: openings that overlap one another
        // would otherwise be taken out twice.
        if (cuts.size() == 1) {
            openingCuts[(std::uint64_t(el.id) << 32) | cuts.front().first] = el.measuredVolume - el.measuredNetVolume;
            return true;
        }
        std::vector<std::pair<std::uint32_t, double>> taken;
        double sum = 0;
        for (const auto &[o, node] : cuts) {
            const geometry::Measured part = geometry::measureVolume(node, tolerance);
            if (!part.ok)
                return true;
            taken.emplace_back(o, part.volume * cube);
            sum += part.volume * cube;
        }
        if (std::abs(el.measuredVolume - sum - el.measuredNetVolume) > 1e-6 + 1e-6 * el.measuredVolume)
            return true;
        for (const auto &[o, volume] : taken)
            openingCuts[(std::uint64_t(el.id) << 32) | o] = volume;
        return true;
    }

    void readBody(std::uint32_t product, std::vector<Solid> &solids, bool &known, QString &problem)
    {
        known = false;
        problem = u"模型中没有其形体"_s;
        if (!f.contains(product))
            return;
        const std::uint32_t shape = f.entity(product).ref(6);
        if (!f.contains(shape))
            return;
        std::uint32_t body = 0;
        for (std::uint32_t rep : f.entity(shape).refs(2)) {
            if (!f.contains(rep))
                continue;
            const StepEntity r = f.entity(rep);
            const QString id = r.text(1);
            if (id.compare(u"Body"_s, Qt::CaseInsensitive) == 0) {
                body = rep;
                break;
            }
            const QString type = r.text(2);
            if (!body && (type == u"SweptSolid" || type == u"MappedRepresentation"))
                body = rep;
        }
        problem = u"形体没有实体（Body）表示"_s;
        if (!body)
            return;
        std::vector<Solid> found;
        unknownType.clear();
        if (items(f.entity(body).refs(3), 1, found, 0) && !found.empty()) {
            solids = std::move(found);
            known = true;
            problem.clear();
        } else if (!unknownType.isEmpty()) {
            problem = u"形体%1不能计算"_s.arg(QString::fromLatin1(unknownType));
        } else {
            problem = u"形体数据不全或有误"_s;
        }
    }

    // --- Quantities --------------------------------------------------------------------------
    // The quantities of one IfcElementQuantity, converted to m, m2, m3; `base` tells whether
    // it is a base-quantity set.
    QHash<QString, double> quantitySet(std::uint32_t def, bool &base)
    {
        const StepEntity set = f.entity(def);
        const QString setName = set.text(2);
        base = setName == u"BaseQuantities" || (setName.startsWith(u"Qto_"_s) && setName.endsWith(u"BaseQuantities"_s));
        QHash<QString, double> values;
        for (std::uint32_t q : set.refs(5)) {
            if (!f.contains(q))
                continue;
            const StepEntity quantity = f.entity(q);
            double factor = 0;
            if (quantity.type == "IFCQUANTITYLENGTH")
                factor = model.lengthFactor;
            else if (quantity.type == "IFCQUANTITYAREA")
                factor = model.areaFactor;
            else if (quantity.type == "IFCQUANTITYVOLUME")
                factor = model.volumeFactor;
            else if (quantity.type == "IFCQUANTITYCOUNT")
                factor = 1;
            else
                continue;
            double value = 0;
            if (!quantity.number(3, value) || !std::isfinite(value))
                continue;
            if (quantity.ref(2)) {
                QString type;
                double own = 1;
                if (unitFactor(quantity.ref(2), type, own))
                    factor = own;
            }
            values.insert(quantity.text(0), value * factor);
        }
        return values;
    }

    static void mergeQuantities(QHash<QString, double> &target, const QHash<QString, double> &values, bool base)
    {
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // A base-quantity set wins over a set of the exporter's own.
            if (base || !target.contains(it.key()))
                target.insert(it.key(), it.value());
        }
    }

    void readQuantities(std::unordered_map<std::uint32_t, size_t> &byId,
                        std::unordered_map<std::uint32_t, QHash<QString, double>> &openingQuantities)
    {
        for (std::uint32_t rel : f.instancesOf({"IFCRELDEFINESBYPROPERTIES"})) {
            const StepEntity r = f.entity(rel);
            const std::uint32_t def = r.ref(5);
            if (f.typeOf(def) != "IFCELEMENTQUANTITY")
                continue;
            bool base = false;
            const QHash<QString, double> values = quantitySet(def, base);
            for (std::uint32_t object : r.refs(4)) {
                QHash<QString, double> *target = nullptr;
                auto element = byId.find(object);
                if (element != byId.end())
                    target = &model.elements[element->second].quantities;
                else if (f.typeOf(object).startsWith("IFCOPENING"))
                    target = &openingQuantities[object];
                if (target)
                    mergeQuantities(*target, values, base);
            }
        }
        // Sets of the element's type serve the occurrences that have none of their own; an
        // occurrence's own set wins whole, so that its figures are never mixed with the type's.
        std::unordered_map<size_t, QHash<QString, double>> fromType;
        for (std::uint32_t rel : f.instancesOf({"IFCRELDEFINESBYTYPE"})) {
            const StepEntity r = f.entity(rel);
            if (!f.contains(r.ref(5)))
                continue;
            QHash<QString, double> values;
            for (std::uint32_t def : f.entity(r.ref(5)).refs(5)) {
                if (f.typeOf(def) != "IFCELEMENTQUANTITY")
                    continue;
                bool base = false;
                const QHash<QString, double> set = quantitySet(def, base);
                mergeQuantities(values, set, base);
            }
            if (values.isEmpty())
                continue;
            for (std::uint32_t object : r.refs(4)) {
                auto element = byId.find(object);
                if (element != byId.end() && model.elements[element->second].quantities.isEmpty())
                    fromType[element->second] = values;
            }
        }
        for (auto &[index, values] : fromType)
            model.elements[index].quantities = std::move(values);
    }

    void read()
    {
        for (const QString &s : f.schemas()) {
            if (s.startsWith(u"IFC2X3"_s) || s.startsWith(u"IFC4"_s)) {
                model.schema = s;
                break;
            }
        }
        if (model.schema.isEmpty()) {
            throw StepError(f.schemas().isEmpty()
                                ? u"文件没有说明IFC版本（FILE_SCHEMA）"_s
                                : u"不支持的模型版本：%1（可读IFC2x3和IFC4）"_s.arg(f.schemas().join(u", ")));
        }
        readUnits();
        readStoreys();

        // Elements.
        std::vector<QByteArray> types;
        QHash<QByteArray, Category> categoryOf;
        for (const auto &t : ElementTypes) {
            types.emplace_back(t.type);
            categoryOf.insert(QByteArray(t.type), t.category);
        }
        std::unordered_map<std::uint32_t, size_t> byId;
        for (std::uint32_t id : f.instancesOf(types)) {
            const StepEntity e = f.entity(id);
            Element el;
            el.id = id;
            el.globalId = e.text(0);
            el.name = e.text(2);
            el.tag = e.text(7);
            el.ifcType = e.type;
            el.category = categoryOf.value(e.type);
            if (el.category == Category::Door || el.category == Category::Window) {
                double v = 0;
                if (e.number(8, v))
                    el.overallHeight = v * model.lengthFactor;
                if (e.number(9, v))
                    el.overallWidth = v * model.lengthFactor;
            }
            byId.emplace(id, model.elements.size());
            model.elements.push_back(std::move(el));
        }

        // Storeys through containment and aggregation.
        std::unordered_map<std::uint32_t, std::uint32_t> parent;
        for (std::uint32_t rel : f.instancesOf({"IFCRELCONTAINEDINSPATIALSTRUCTURE"})) {
            const StepEntity r = f.entity(rel);
            for (std::uint32_t child : r.refs(4))
                parent.emplace(child, r.ref(5));
        }
        // Parts of a whole: a stair's flights and landings, a roof's slabs.
        std::unordered_map<std::uint32_t, std::uint32_t> aggregateParent;
        for (std::uint32_t rel : f.instancesOf({"IFCRELAGGREGATES", "IFCRELNESTS"})) {
            const StepEntity r = f.entity(rel);
            for (std::uint32_t child : r.refs(5)) {
                parent.emplace(child, r.ref(4));
                aggregateParent.emplace(child, r.ref(4));
            }
        }
        std::unordered_map<std::uint32_t, int> storeyIndex;
        for (size_t k = 0; k < model.storeys.size(); ++k)
            storeyIndex.emplace(model.storeys[k].id, int(k));
        for (Element &el : model.elements) {
            std::uint32_t at = el.id;
            for (int step = 0; step < 32; ++step) {
                auto up = parent.find(at);
                if (up == parent.end())
                    break;
                at = up->second;
                auto s = storeyIndex.find(at);
                if (s != storeyIndex.end()) {
                    el.storey = s->second;
                    break;
                }
            }
        }

        // Parts of a stair or roof are taken as that kind, but for what has a kind of its
        // own (a stair's railing stays a railing). Each part is named with its whole.
        std::vector<size_t> wholeOf(model.elements.size(), SIZE_MAX);
        for (size_t k = 0; k < model.elements.size(); ++k) {
            Element &el = model.elements[k];
            auto up = aggregateParent.find(el.id);
            if (up == aggregateParent.end())
                continue;
            auto whole = byId.find(up->second);
            if (whole == byId.end() || whole->second == k)
                continue;
            wholeOf[k] = whole->second;
            const Category c = model.elements[whole->second].category;
            const bool ownKind = el.category == Category::Railing || el.category == Category::Door
                                 || el.category == Category::Window || el.category == Category::Covering;
            if ((c == Category::Stair || c == Category::Roof) && !ownKind)
                el.category = c;
        }
        for (size_t k = 0; k < model.elements.size(); ++k) {
            QStringList names;
            size_t at = wholeOf[k];
            for (int step = 0; step < 8 && at != SIZE_MAX && at != k; ++step) {
                const Element &whole = model.elements[at];
                names.prepend(!whole.name.isEmpty() ? whole.name : !whole.tag.isEmpty() ? whole.tag : whole.globalId);
                at = wholeOf[at];
            }
            model.elements[k].wholeName = names.join(u' ');
        }

        std::unordered_map<std::uint32_t, QHash<QString, double>> openingQuantities;
        readQuantities(byId, openingQuantities);

        std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> openingsOf;
        for (std::uint32_t rel : f.instancesOf({"IFCRELVOIDSELEMENT"})) {
            const StepEntity r = f.entity(rel);
            openingsOf[r.ref(4)].push_back(r.ref(5));
        }
        for (Element &el : model.elements) {
            readBody(el.id, el.solids, el.geometryKnown, el.bodyProblem);
            // Doors and windows are counted, not measured.
            if (!el.geometryKnown && el.category != Category::Door && el.category != Category::Window) {
                QString problem;
                const auto o = openingsOf.find(el.id);
                if (measureBody(el, o == openingsOf.end() ? std::vector<std::uint32_t>() : o->second, problem)
                    || !problem.isEmpty())
                    el.bodyProblem = problem;
            }
            double width = 0;
            if (el.category == Category::Wall) {
                if (el.quantity(u"Width"_s, width) && width > 0)
                    el.thickness = width;
                else if (el.geometryKnown && el.solids.size() == 1 && el.solids.front().shape == Solid::Rectangle)
                    el.thickness = std::min(el.solids.front().x, el.solids.front().y);
            } else if (el.geometryKnown && el.solids.size() == 1) {
                el.thickness = el.solids.front().depth;
            } else if (el.quantity(u"Width"_s, width) && width > 0) {
                el.thickness = width;
            }
        }

        // A whole and its parts of the same kind are one body told twice: the whole's own
        // body, where the model gives one, is the sum of the parts (or stands in for them).
        // The parts are taken, as they let each flight and landing be its own row, unless some
        // part gives nothing to measure while the whole does: then the whole is taken, so that
        // no part is silently left out. Never both.
        std::vector<bool> dropped(model.elements.size(), false);
        auto measurable = [](const Element &el) { return !el.quantities.isEmpty() || el.geometryKnown || el.measured; };
        std::unordered_map<size_t, std::vector<size_t>> piecesOf;
        for (size_t k = 0; k < model.elements.size(); ++k) {
            if (wholeOf[k] != SIZE_MAX && model.elements[k].category == model.elements[wholeOf[k]].category)
                piecesOf[wholeOf[k]].push_back(k);
        }
        for (const auto &[whole, pieces] : piecesOf) {
            const bool partsComplete = std::all_of(pieces.begin(), pieces.end(),
                                                   [&](size_t k) { return measurable(model.elements[k]); });
            if (partsComplete || !measurable(model.elements[whole])) {
                dropped[whole] = true;
            } else {
                for (size_t k : pieces)
                    dropped[k] = true;
            }
        }

        // Fillings of openings: the door or window that sits in each.
        std::unordered_map<std::uint32_t, std::uint32_t> filling;
        for (std::uint32_t rel : f.instancesOf({"IFCRELFILLSELEMENT"})) {
            const StepEntity r = f.entity(rel);
            filling.emplace(r.ref(4), r.ref(5));
        }
        for (std::uint32_t rel : f.instancesOf({"IFCRELVOIDSELEMENT"})) {
            const StepEntity r = f.entity(rel);
            auto host = byId.find(r.ref(4));
            if (host == byId.end())
                continue;
            Element &el = model.elements[host->second];
            const std::uint32_t openingId = r.ref(5);
            Opening o;
            const Element *filler = nullptr;
            auto fill = filling.find(openingId);
            if (fill != filling.end()) {
                auto fe = byId.find(fill->second);
                if (fe != byId.end())
                    filler = &model.elements[fe->second];
            }
            if (filler) {
                const QString kind = filler->category == Category::Door ? u"门"_s
                                     : filler->category == Category::Window ? u"窗"_s
                                                                           : QString();
                const QString name = filler->name.isEmpty() ? filler->tag : filler->name;
                o.note = name.startsWith(kind) ? name : kind + name;
            }
            if (o.note.isEmpty())
                o.note = u"洞口"_s;
            std::vector<Solid> solids;
            bool known = false;
            readBody(openingId, solids, known);
            const auto q = openingQuantities.find(openingId);
            if (known && solids.size() == 1 && solids.front().shape == Solid::Rectangle) {
                o.width = solids.front().x;
                o.height = solids.front().y;
                o.depth = solids.front().depth;
                o.hasDimensions = true;
            } else if (q != openingQuantities.end() && q->second.contains(u"Width"_s)
                       && q->second.contains(u"Height"_s)) {
                o.width = q->second.value(u"Width"_s);
                o.height = q->second.value(u"Height"_s);
                o.depth = q->second.value(u"Depth"_s, el.thickness);
                o.hasDimensions = true;
            } else if (filler && filler->overallWidth > 0 && filler->overallHeight > 0) {
                o.width = filler->overallWidth;
                o.height = filler->overallHeight;
                o.depth = el.thickness;
                o.hasDimensions = true;
            }
            if (o.hasDimensions) {
                if (el.thickness > 0 && (o.depth <= 0 || o.depth > el.thickness))
                    o.depth = el.thickness;
                o.volume = o.width * o.height * o.depth;
                o.faceArea = o.width * o.height;
            } else if (known) {
                double v = 0;
                for (const Solid &s : solids)
                    v += s.volume();
                o.volume = v;
                if (solids.size() == 1)
                    o.faceArea = solids.front().area;
                else if (el.thickness > 0)
                    o.faceArea = v / el.thickness;
            }
            const auto cut = openingCuts.find((std::uint64_t(el.id) << 32) | openingId);
            if (cut != openingCuts.end()) {
                o.cutMeasured = true;
                o.cutVolume = cut->second;
                if (o.faceArea <= 0 && el.thickness > 0)
                    o.faceArea = o.cutVolume / el.thickness;
            }
            el.openings.push_back(o);
        }

        std::vector<Element> kept;
        kept.reserve(model.elements.size());
        for (size_t k = 0; k < model.elements.size(); ++k) {
            if (!dropped[k])
                kept.push_back(std::move(model.elements[k]));
        }
        model.elements = std::move(kept);
    }
};

} // namespace

QString categoryKey(Category category)
{
    static const QString keys[CategoryCount] = {
        u"IfcWall"_s, u"IfcSlab"_s, u"IfcBeam"_s,  u"IfcColumn"_s, u"IfcFooting"_s, u"IfcPile"_s,
        u"IfcStair"_s, u"IfcRoof"_s, u"IfcDoor"_s, u"IfcWindow"_s, u"IfcRailing"_s, u"IfcCovering"_s};
    return keys[int(category)];
}

bool Element::quantity(const QString &name, double &value) const
{
    auto it = quantities.constFind(name);
    if (it == quantities.cend())
        return false;
    value = it.value();
    return true;
}

Model Model::read(const StepFile &file)
{
    Reader reader(file);
    reader.read();
    return std::move(reader.model);
}

} // namespace qv::ifc
