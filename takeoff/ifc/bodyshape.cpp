#include "bodyshape.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace qv::ifc {

using geometry::Frame;
using geometry::Loop;
using geometry::ShapeNode;
using geometry::Vec3;

namespace {

constexpr int MaxDepth = 16;

double norm(Vec3 v)
{
    return std::sqrt(geometry::dot(v, v));
}

bool unit(Vec3 &v)
{
    const double l = norm(v);
    if (!(l > 0) || !std::isfinite(l))
        return false;
    v = (1 / l) * v;
    return true;
}

// The axes of a placement from its z axis and a reference for x (either may be unset).
bool axesOf(Vec3 z, Vec3 x, Frame &frame)
{
    if (!unit(z))
        return false;
    x = x - geometry::dot(x, z) * z;
    if (!unit(x)) {
        x = std::abs(z.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        x = x - geometry::dot(x, z) * z;
        if (!unit(x))
            return false;
    }
    frame.axis[0] = x;
    frame.axis[1] = geometry::cross(z, x);
    frame.axis[2] = z;
    return true;
}

} // namespace

bool BodyShapes::fail(const QByteArray &type)
{
    if (m_problem.isEmpty())
        m_problem = u"形体%1不能计算"_s.arg(QString::fromLatin1(type));
    return false;
}

// The two or three finite coordinates of a point or direction entity of the given type; a
// missing third one is 0.
static bool coordinatesOf(const StepFile &f, std::uint32_t id, const char *type, Vec3 &out)
{
    if (!f.contains(id))
        return false;
    const StepEntity e = f.entity(id);
    if (e.type != type)
        return false;
    const auto &c = e.arg(0).items;
    if (c.size() < 2 || c.size() > 3)
        return false;
    double v[3] = {0, 0, 0};
    for (size_t k = 0; k < c.size(); ++k) {
        if (!c[k].isNumber() || !std::isfinite(c[k].number))
            return false;
        v[k] = c[k].number;
    }
    out = {v[0], v[1], v[2]};
    return true;
}

bool BodyShapes::point(std::uint32_t id, Vec3 &p) const
{
    return coordinatesOf(f, id, "IFCCARTESIANPOINT", p);
}

bool BodyShapes::direction(std::uint32_t id, Vec3 &d) const
{
    return coordinatesOf(f, id, "IFCDIRECTION", d) && norm(d) > 0;
}

// IfcAxis2Placement3D or 2D; an unset placement is the identity.
bool BodyShapes::placement(std::uint32_t id, Frame &frame) const
{
    frame = Frame();
    if (id == 0)
        return true;
    if (!f.contains(id))
        return false;
    const StepEntity e = f.entity(id);
    if (e.type == "IFCAXIS2PLACEMENT3D") {
        if (!point(e.ref(0), frame.origin))
            return false;
        Vec3 z{0, 0, 1}, x{1, 0, 0};
        if (e.ref(1) && !direction(e.ref(1), z))
            return false;
        if (e.ref(2) && !direction(e.ref(2), x))
            return false;
        return axesOf(z, x, frame);
    }
    if (e.type == "IFCAXIS2PLACEMENT2D") {
        if (!point(e.ref(0), frame.origin))
            return false;
        Vec3 x{1, 0, 0};
        if (e.ref(1) && !direction(e.ref(1), x))
            return false;
        x.z = 0;
        return axesOf({0, 0, 1}, x, frame);
    }
    return false;
}

bool BodyShapes::resolve(const std::vector<std::uint32_t> &items, std::vector<Resolved> &out, QString &kind,
                         QString &problem, const Frame &frame)
{
    m_kind.clear();
    m_problem.clear();
    out.clear();
    bool ok = !items.empty();
    for (std::uint32_t id : items) {
        if (!item(id, frame, 1, out, 0)) {
            ok = false;
            break;
        }
    }
    kind = m_kind;
    problem = ok ? QString() : m_problem.isEmpty() ? u"形体数据不全或有误"_s : m_problem;
    return ok;
}

bool BodyShapes::item(std::uint32_t id, const Frame &frame, double scale, std::vector<Resolved> &out, int depth)
{
    if (depth > MaxDepth || !f.contains(id))
        return false;
    const StepEntity e = f.entity(id);
    if (e.type == "IFCMAPPEDITEM") {
        if (!f.contains(e.ref(0)) || !f.contains(e.ref(1)))
            return false;
        const StepEntity map = f.entity(e.ref(0));
        Frame origin;
        if (!placement(map.ref(0), origin))
            return false;
        // The transformation operator: axes, origin and scale (one, or one per axis).
        const StepEntity op = f.entity(e.ref(1));
        if (!op.type.startsWith("IFCCARTESIANTRANSFORMATIONOPERATOR3D"))
            return fail(op.type);
        Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, at;
        if (op.ref(0) && !direction(op.ref(0), x))
            return false;
        if (op.ref(1) && !direction(op.ref(1), y))
            return false;
        if (!point(op.ref(2), at))
            return false;
        double s1 = 1;
        if (!op.arg(3).isNull() && !op.number(3, s1))
            return false;
        if (op.ref(4) && !direction(op.ref(4), z))
            return false;
        double s2 = s1, s3 = s1;
        if (op.type == "IFCCARTESIANTRANSFORMATIONOPERATOR3DNONUNIFORM") {
            if (!op.arg(5).isNull() && !op.number(5, s2))
                return false;
            if (!op.arg(6).isNull() && !op.number(6, s3))
                return false;
        }
        if (!(s1 > 0) || !(s2 > 0) || !(s3 > 0))
            return false;
        Frame target;
        if (!axesOf(z, x, target))
            return false;
        (void)y;
        target.origin = at;
        target.axis[0] = s1 * target.axis[0];
        target.axis[1] = s2 * target.axis[1];
        target.axis[2] = s3 * target.axis[2];
        const Frame placed = origin.within(target).within(frame);
        const StepEntity rep = f.entity(map.ref(1));
        for (std::uint32_t inner : rep.refs(3)) {
            // The kernel sees the scaled coordinates: the scale is already in them.
            if (!item(inner, placed, scale, out, depth + 1))
                return false;
        }
        return true;
    }
    Resolved r;
    r.volumeScale = scale;
    if (!solid(id, frame, r.node, depth))
        return false;
    out.push_back(std::move(r));
    return true;
}

bool BodyShapes::solid(std::uint32_t id, const Frame &frame, ShapeNode &node, int depth)
{
    if (depth > MaxDepth || !f.contains(id))
        return false;
    const StepEntity e = f.entity(id);
    auto kindIs = [this](const QString &k) {
        if (m_kind.isEmpty())
            m_kind = k;
    };
    if (e.type == "IFCEXTRUDEDAREASOLID") {
        kindIs(u"拉伸实体"_s);
        return extrusion(e, frame, node);
    }
    if (e.type == "IFCREVOLVEDAREASOLID") {
        kindIs(u"旋转实体"_s);
        return revolution(e, frame, node);
    }
    if (e.type == "IFCSWEPTDISKSOLID") {
        kindIs(u"扫掠圆盘实体"_s);
        return sweptDisk(e, frame, node);
    }
    if (e.type == "IFCBOOLEANCLIPPINGRESULT" || e.type == "IFCBOOLEANRESULT") {
        m_kind = u"剪切实体"_s;
        const QString op = e.enumValue(0);
        node.kind = op == u"DIFFERENCE" ? ShapeNode::Difference
                    : op == u"UNION"    ? ShapeNode::Union
                    : op == u"INTERSECTION" ? ShapeNode::Intersection
                                            : ShapeNode::Extrusion;
        if (node.kind == ShapeNode::Extrusion)
            return false;
        node.children.resize(2);
        return solid(e.ref(1), frame, node.children[0], depth + 1) && solid(e.ref(2), frame, node.children[1], depth + 1);
    }
    if (e.type == "IFCHALFSPACESOLID" || e.type == "IFCBOXEDHALFSPACE" || e.type == "IFCPOLYGONALBOUNDEDHALFSPACE") {
        if (!f.contains(e.ref(0)))
            return false;
        const StepEntity plane = f.entity(e.ref(0));
        if (plane.type != "IFCPLANE")
            return fail(plane.type);
        Frame p;
        if (!placement(plane.ref(0), p))
            return false;
        p = p.within(frame);
        // The flag says whether the normal points away from the material.
        const QString agreement = e.enumValue(1);
        node.kind = ShapeNode::HalfSpace;
        node.point = p.origin;
        node.normal = agreement == u"F" ? -1 * p.axis[2] : p.axis[2];
        if (e.type == "IFCPOLYGONALBOUNDEDHALFSPACE") {
            Frame at;
            if (!placement(e.ref(2), at))
                return false;
            at = at.within(frame);
            Loop boundary;
            if (!curve(e.ref(3), at, boundary, depth + 1))
                return false;
            node.kind = ShapeNode::BoundedHalfSpace;
            node.loops = {boundary};
            node.direction = at.axis[2];
        }
        return true;
    }
    if (e.type == "IFCFACETEDBREP" || e.type == "IFCFACETEDBREPWITHVOIDS") {
        kindIs(u"面片实体"_s);
        if (!f.contains(e.ref(0)))
            return false;
        ShapeNode outer;
        outer.kind = ShapeNode::Faces;
        if (!faces(f.entity(e.ref(0)).refs(0), frame, outer.faces))
            return false;
        if (e.type == "IFCFACETEDBREP") {
            node = std::move(outer);
            return true;
        }
        node.kind = ShapeNode::Difference;
        node.children.push_back(std::move(outer));
        for (std::uint32_t v : e.refs(1)) {
            ShapeNode hole;
            hole.kind = ShapeNode::Faces;
            if (!f.contains(v) || !faces(f.entity(v).refs(0), frame, hole.faces))
                return false;
            node.children.push_back(std::move(hole));
        }
        return true;
    }
    if (e.type == "IFCSHELLBASEDSURFACEMODEL") {
        kindIs(u"面片实体"_s);
        node.kind = ShapeNode::Faces;
        for (std::uint32_t shell : e.refs(0)) {
            if (!f.contains(shell) || !faces(f.entity(shell).refs(0), frame, node.faces))
                return false;
        }
        return true;
    }
    if (e.type == "IFCPOLYGONALFACESET" || e.type == "IFCTRIANGULATEDFACESET") {
        kindIs(u"网格实体"_s);
        return indexedFaces(e, frame, node);
    }
    return fail(e.type);
}

bool BodyShapes::extrusion(const StepEntity &e, const Frame &frame, ShapeNode &node)
{
    Frame at;
    if (!placement(e.ref(1), at))
        return false;
    at = at.within(frame);
    Vec3 d;
    double depth = 0;
    if (!direction(e.ref(2), d) || !unit(d) || !e.number(3, depth) || !(depth > 0))
        return false;
    return profile(e.ref(0), at, at.direction(depth * d), node, 0);
}

// The profile turned about an axis that lies in its plane.
bool BodyShapes::revolution(const StepEntity &e, const Frame &frame, ShapeNode &node)
{
    Frame at;
    if (!placement(e.ref(1), at))
        return false;
    at = at.within(frame);
    if (!f.contains(e.ref(2)))
        return false;
    const StepEntity axis = f.entity(e.ref(2));
    if (axis.type != "IFCAXIS1PLACEMENT")
        return fail(axis.type);
    Vec3 origin, along{0, 0, 1};
    if (!point(axis.ref(0), origin))
        return false;
    if (axis.ref(1) && !direction(axis.ref(1), along))
        return false;
    double angle = 0;
    if (!e.number(3, angle) || !std::isfinite(angle))
        return false;
    angle *= m_angleFactor;
    if (!(std::abs(angle) > 0) || std::abs(angle) > 2 * M_PI * (1 + 1e-9))
        return false;
    // The profile's own extrusion fields are not used: only its outline is taken.
    ShapeNode swept;
    if (!profile(e.ref(0), at, Vec3{0, 0, 1}, swept, 0))
        return false;
    const Vec3 axisPoint = at.point(origin);
    Vec3 axisDirection = at.direction(along);
    if (!unit(axisDirection))
        return false;
    // Outlines turn as they are; a disk is the child of its turn; a ring is the turn of its
    // disk less the turn of its hole.
    auto turned = [&](ShapeNode profileNode) {
        ShapeNode r;
        r.kind = ShapeNode::Revolution;
        r.point = axisPoint;
        r.normal = axisDirection;
        r.angle = angle;
        if (profileNode.kind == ShapeNode::CircleExtrusion)
            r.children.push_back(std::move(profileNode));
        else
            r.loops = std::move(profileNode.loops);
        return r;
    };
    if (swept.kind == ShapeNode::Extrusion || swept.kind == ShapeNode::CircleExtrusion) {
        node = turned(std::move(swept));
        return true;
    }
    if (swept.kind == ShapeNode::Difference && swept.children.size() == 2
        && swept.children[0].kind == ShapeNode::CircleExtrusion && swept.children[1].kind == ShapeNode::CircleExtrusion) {
        node = ShapeNode();
        node.kind = ShapeNode::Difference;
        node.children.push_back(turned(std::move(swept.children[0])));
        node.children.push_back(turned(std::move(swept.children[1])));
        return true;
    }
    return fail(f.typeOf(e.ref(0)));
}

// A disk, or a ring, swept along a curve.
bool BodyShapes::sweptDisk(const StepEntity &e, const Frame &frame, ShapeNode &node)
{
    node.kind = ShapeNode::SweptDisk;
    if (!e.number(1, node.radius) || !(node.radius > 0))
        return false;
    if (!e.arg(2).isNull() && !e.number(2, node.innerRadius))
        return false;
    if (!curve(e.ref(0), frame, node.path, 0))
        return false;
    // A part of the path only: its parameters are read differently by different schema
    // versions (by segment or by length), so only the whole path is taken.
    double start = 0, end = 0;
    const bool hasStart = !e.arg(3).isNull() && e.number(3, start);
    const bool hasEnd = !e.arg(4).isNull() && e.number(4, end);
    if (hasStart || hasEnd) {
        double tightest = 0;
        const double length = geometry::pathLength(node.path, tightest);
        size_t segments = 0;
        for (size_t k = 1; k < node.path.size(); ++k)
            segments += node.path.arcAt(k) ? 0 : 1;
        const bool whole = (!hasStart || std::abs(start) < 1e-9)
                           && (!hasEnd || std::abs(end - double(segments)) < 1e-9
                               || std::abs(end - length) <= 1e-6 * std::max(1.0, length));
        if (!whole) {
            if (m_problem.isEmpty())
                m_problem = u"扫掠圆盘实体只取路径的一部分，其起止参数不能换算"_s;
            return false;
        }
    }
    return true;
}

bool BodyShapes::profile(std::uint32_t id, const Frame &frame, Vec3 sweep, ShapeNode &node, int depth)
{
    if (depth > MaxDepth || !f.contains(id))
        return false;
    const StepEntity p = f.entity(id);
    node.kind = ShapeNode::Extrusion;
    node.direction = sweep;
    if (p.type == "IFCARBITRARYCLOSEDPROFILEDEF" || p.type == "IFCARBITRARYPROFILEDEFWITHVOIDS") {
        Loop outer;
        if (!curve(p.ref(2), frame, outer, depth + 1))
            return false;
        node.loops.push_back(std::move(outer));
        if (p.type == "IFCARBITRARYPROFILEDEFWITHVOIDS") {
            for (std::uint32_t inner : p.refs(3)) {
                Loop hole;
                if (!curve(inner, frame, hole, depth + 1))
                    return false;
                node.loops.push_back(std::move(hole));
            }
        }
        return true;
    }
    if (p.type == "IFCDERIVEDPROFILEDEF") {
        // ParentProfile placed by a 2D transformation operator.
        if (!f.contains(p.ref(3)))
            return false;
        const StepEntity op = f.entity(p.ref(3));
        if (op.type != "IFCCARTESIANTRANSFORMATIONOPERATOR2D")
            return fail(op.type);
        Vec3 x{1, 0, 0}, at;
        if (op.ref(0) && !direction(op.ref(0), x))
            return false;
        if (!point(op.ref(2), at))
            return false;
        double s = 1;
        if (!op.arg(3).isNull() && !op.number(3, s))
            return false;
        Frame local;
        x.z = 0;
        if (!axesOf({0, 0, 1}, x, local) || !(s > 0))
            return false;
        local.origin = at;
        local.axis[0] = s * local.axis[0];
        local.axis[1] = s * local.axis[1];
        return profile(p.ref(2), local.within(frame), sweep, node, depth + 1);
    }
    // The parameterised profiles: position, then their dimensions.
    Frame pos;
    if (!placement(p.ref(2), pos))
        return false;
    const Frame at = pos.within(frame);
    std::vector<double> v;
    for (size_t k = 3; k < p.args.size(); ++k) {
        double x = 0;
        v.push_back(p.number(k, x) ? x : 0);
    }
    auto dim = [&v](size_t k) { return k < v.size() ? v[k] : 0.0; };
    auto polygon = [&](std::initializer_list<std::pair<double, double>> pts) {
        Loop loop;
        for (const auto &[x, y] : pts)
            loop.push_back(at.point({x, y, 0}));
        return loop;
    };
    if (p.type == "IFCCIRCLEPROFILEDEF" || p.type == "IFCCIRCLEHOLLOWPROFILEDEF") {
        // A circle stays a circle only under an even scale.
        const double sx = norm(at.axis[0]), sy = norm(at.axis[1]);
        if (std::abs(sx - sy) > 1e-9 * sx)
            return fail(p.type);
        const double r = dim(0);
        if (!(r > 0))
            return false;
        ShapeNode disk;
        disk.kind = ShapeNode::CircleExtrusion;
        disk.point = at.origin;
        disk.normal = at.axis[2];
        disk.radius = r * sx;
        disk.direction = sweep;
        if (p.type == "IFCCIRCLEPROFILEDEF") {
            node = std::move(disk);
            return true;
        }
        const double t = dim(1);
        if (!(t > 0) || !(t < r))
            return false;
        ShapeNode inner = disk;
        inner.radius = (r - t) * sx;
        node = ShapeNode();
        node.kind = ShapeNode::Difference;
        node.children = {std::move(disk), std::move(inner)};
        return true;
    }
    if (p.type == "IFCRECTANGLEPROFILEDEF" || p.type == "IFCRECTANGLEHOLLOWPROFILEDEF"
        || p.type == "IFCROUNDEDRECTANGLEPROFILEDEF") {
        if (p.type == "IFCROUNDEDRECTANGLEPROFILEDEF")
            return fail(p.type);
        const double a = dim(0) / 2, b = dim(1) / 2;
        if (!(a > 0) || !(b > 0))
            return false;
        node.loops.push_back(polygon({{-a, -b}, {a, -b}, {a, b}, {-a, b}}));
        if (p.type == "IFCRECTANGLEHOLLOWPROFILEDEF") {
            const double t = dim(2);
            if (!(t > 0) || !(t < a) || !(t < b))
                return false;
            node.loops.push_back(polygon({{-a + t, -b + t}, {a - t, -b + t}, {a - t, b - t}, {-a + t, b - t}}));
        }
        return true;
    }
    // The steel sections without their fillets.
    if (p.type == "IFCISHAPEPROFILEDEF") {
        const double b = dim(0) / 2, h = dim(1) / 2, w = dim(2) / 2, tf = dim(3);
        if (!(b > 0) || !(h > 0) || !(w > 0) || !(tf > 0) || w >= b || 2 * tf >= 2 * h)
            return false;
        node.loops.push_back(polygon({{-b, -h}, {b, -h}, {b, -h + tf}, {w, -h + tf}, {w, h - tf}, {b, h - tf},
                                      {b, h}, {-b, h}, {-b, h - tf}, {-w, h - tf}, {-w, -h + tf}, {-b, -h + tf}}));
        return true;
    }
    if (p.type == "IFCLSHAPEPROFILEDEF") {
        const double d = dim(0), wd = dim(1) > 0 ? dim(1) : dim(0), t = dim(2);
        const double h = d / 2, b = wd / 2;
        if (!(h > 0) || !(b > 0) || !(t > 0) || t >= d || t >= wd)
            return false;
        node.loops.push_back(polygon({{-b, -h}, {b, -h}, {b, -h + t}, {-b + t, -h + t}, {-b + t, h}, {-b, h}}));
        return true;
    }
    if (p.type == "IFCUSHAPEPROFILEDEF") {
        const double h = dim(0) / 2, b = dim(1) / 2, tw = dim(2), tf = dim(3);
        if (!(h > 0) || !(b > 0) || !(tw > 0) || !(tf > 0) || tw >= 2 * b || 2 * tf >= 2 * h)
            return false;
        node.loops.push_back(polygon({{-b, -h}, {b, -h}, {b, -h + tf}, {-b + tw, -h + tf}, {-b + tw, h - tf},
                                      {b, h - tf}, {b, h}, {-b, h}}));
        return true;
    }
    if (p.type == "IFCTSHAPEPROFILEDEF") {
        const double h = dim(0) / 2, b = dim(1) / 2, w = dim(2) / 2, tf = dim(3);
        if (!(h > 0) || !(b > 0) || !(w > 0) || !(tf > 0) || w >= b || tf >= 2 * h)
            return false;
        node.loops.push_back(polygon({{-w, -h}, {w, -h}, {w, h - tf}, {b, h - tf}, {b, h}, {-b, h}, {-b, h - tf},
                                      {-w, h - tf}}));
        return true;
    }
    if (p.type == "IFCCSHAPEPROFILEDEF") {
        const double h = dim(0) / 2, b = dim(1) / 2, t = dim(2), g = dim(3);
        if (!(h > 0) || !(b > 0) || !(t > 0) || !(g > t) || 2 * t >= 2 * b || g >= h)
            return false;
        node.loops.push_back(polygon({{-b, -h}, {b, -h}, {b, -h + g}, {b - t, -h + g}, {b - t, -h + t},
                                      {-b + t, -h + t}, {-b + t, h - t}, {b - t, h - t}, {b - t, h - g},
                                      {b, h - g}, {b, h}, {-b, h}}));
        return true;
    }
    if (p.type == "IFCZSHAPEPROFILEDEF") {
        const double h = dim(0) / 2, b = dim(1), w = dim(2) / 2, tf = dim(3);
        if (!(h > 0) || !(b > 0) || !(w > 0) || !(tf > 0) || 2 * w >= b || 2 * tf >= 2 * h)
            return false;
        node.loops.push_back(polygon({{-(b - w), -h}, {w, -h}, {w, h - tf}, {b - w, h - tf}, {b - w, h}, {-w, h},
                                      {-w, -h + tf}, {-(b - w), -h + tf}}));
        return true;
    }
    return fail(p.type);
}

bool BodyShapes::curve(std::uint32_t id, const Frame &frame, Loop &loop, int depth)
{
    if (depth > MaxDepth || !f.contains(id))
        return false;
    const StepEntity c = f.entity(id);
    if (c.type == "IFCPOLYLINE") {
        for (std::uint32_t pid : c.refs(0)) {
            Vec3 p;
            if (!point(pid, p))
                return false;
            loop.push_back(frame.point(p));
        }
    } else if (c.type == "IFCINDEXEDPOLYCURVE") {
        if (!f.contains(c.ref(0)))
            return false;
        const StepEntity list = f.entity(c.ref(0));
        if (list.type != "IFCCARTESIANPOINTLIST2D" && list.type != "IFCCARTESIANPOINTLIST3D")
            return false;
        std::vector<Vec3> points;
        for (const StepValue &coords : list.arg(0).items) {
            if (coords.items.size() < 2)
                return false;
            Vec3 p;
            p.x = coords.items[0].number;
            p.y = coords.items[1].number;
            p.z = coords.items.size() > 2 ? coords.items[2].number : 0;
            points.push_back(p);
        }
        // Segments share their end points: a point given again is not taken twice.
        long previous = -1;
        auto take = [&](double index, bool onArc) {
            const long k = long(index) - 1;
            if (!(index >= 1) || k < 0 || size_t(k) >= points.size())
                return false;
            if (k == previous && !onArc)
                return true;
            if (onArc)
                loop.pushArcPoint(frame.point(points[size_t(k)]));
            else
                loop.push_back(frame.point(points[size_t(k)]));
            previous = k;
            return true;
        };
        if (c.arg(1).isNull()) {
            for (size_t k = 0; k < points.size(); ++k)
                loop.push_back(frame.point(points[k]));
        } else {
            for (const StepValue &segment : c.arg(1).items) {
                if (segment.kind != StepValue::Typed || segment.items.empty())
                    return false;
                const auto &indices = segment.items.front().items;
                if (segment.text == u"IFCARCINDEX") {
                    // Start, a point on the arc, end.
                    if (indices.size() != 3 || !take(indices[0].number, false) || !take(indices[1].number, true)
                        || !take(indices[2].number, false))
                        return false;
                } else if (segment.text == u"IFCLINEINDEX") {
                    for (const StepValue &index : indices) {
                        if (!take(index.number, false))
                            return false;
                    }
                } else {
                    return fail(segment.text.toLatin1());
                }
            }
        }
    } else if (c.type == "IFCCOMPOSITECURVE") {
        for (std::uint32_t sid : c.refs(0)) {
            if (!f.contains(sid))
                return false;
            const StepEntity segment = f.entity(sid);
            Loop part;
            if (!curve(segment.ref(2), frame, part, depth + 1))
                return false;
            if (segment.enumValue(1) == u"F")
                part.reverse();
            loop.append(part);
        }
    } else if (c.type == "IFCTRIMMEDCURVE") {
        if (!trimmedCircle(c, frame, loop))
            return false;
    } else {
        return fail(c.type);
    }
    // Consecutive repeats and the closing point are left to the kernel's tolerance.
    return loop.size() >= 2;
}

// An arc of a circle trimmed by points or by angles: its start, middle and end points.
bool BodyShapes::trimmedCircle(const StepEntity &c, const Frame &frame, Loop &loop)
{
    if (!f.contains(c.ref(0)))
        return false;
    const StepEntity circle = f.entity(c.ref(0));
    if (circle.type != "IFCCIRCLE")
        return fail(circle.type == "IFCLINE" ? QByteArray("IFCTRIMMEDCURVE") : circle.type);
    Frame centre;
    double radius = 0;
    if (!placement(circle.ref(0), centre) || !circle.number(1, radius) || !(radius > 0))
        return false;
    // A trimming point's angle, or the angle given; cartesian points are preferred: they
    // are where the neighbouring segments end.
    auto angleOf = [&](const StepValue &trim, double &angle) {
        for (const StepValue &v : trim.items) {
            if (v.kind == StepValue::Ref) {
                Vec3 p;
                if (!point(v.ref, p))
                    return false;
                const Vec3 d = p - centre.origin;
                angle = std::atan2(geometry::dot(d, centre.axis[1]), geometry::dot(d, centre.axis[0]));
                return true;
            }
        }
        for (const StepValue &v : trim.items) {
            if (v.kind == StepValue::Typed && v.text == u"IFCPARAMETERVALUE" && !v.items.empty()
                && v.items.front().isNumber()) {
                angle = v.items.front().number * m_angleFactor;
                return std::isfinite(angle);
            }
        }
        return false;
    };
    double a1 = 0, a2 = 0;
    if (!angleOf(c.arg(1), a1) || !angleOf(c.arg(2), a2))
        return false;
    // With the circle's sense the arc turns from a1 up to a2; against it, down to a2.
    const bool sense = c.enumValue(3) != u"F";
    if (sense) {
        while (a2 <= a1)
            a2 += 2 * M_PI;
        while (a2 - a1 > 2 * M_PI)
            a2 -= 2 * M_PI;
    } else {
        while (a2 >= a1)
            a2 -= 2 * M_PI;
        while (a1 - a2 > 2 * M_PI)
            a2 += 2 * M_PI;
    }
    auto at = [&](double a) {
        return frame.point(centre.point({radius * std::cos(a), radius * std::sin(a), 0}));
    };
    loop.push_back(at(a1));
    loop.pushArcPoint(at((a1 + a2) / 2));
    loop.push_back(at(a2));
    return true;
}

bool BodyShapes::faces(const std::vector<std::uint32_t> &faceIds, const Frame &frame,
                       std::vector<std::vector<Loop>> &out)
{
    for (std::uint32_t fid : faceIds) {
        if (!f.contains(fid))
            return false;
        const StepEntity face = f.entity(fid);
        if (face.type != "IFCFACE")
            return fail(face.type);
        std::vector<Loop> loops;
        for (std::uint32_t bid : face.refs(0)) {
            if (!f.contains(bid))
                return false;
            const StepEntity bound = f.entity(bid);
            if (!f.contains(bound.ref(0)))
                return false;
            const StepEntity polyLoop = f.entity(bound.ref(0));
            if (polyLoop.type != "IFCPOLYLOOP")
                return fail(polyLoop.type);
            Loop loop;
            for (std::uint32_t pid : polyLoop.refs(0)) {
                Vec3 p;
                if (!point(pid, p))
                    return false;
                loop.push_back(frame.point(p));
            }
            if (bound.enumValue(1) == u"F")
                loop.reverse();
            if (bound.type == "IFCFACEOUTERBOUND")
                loops.insert(loops.begin(), std::move(loop));
            else
                loops.push_back(std::move(loop));
        }
        if (loops.empty())
            return false;
        out.push_back(std::move(loops));
    }
    return !out.empty();
}

bool BodyShapes::indexedFaces(const StepEntity &e, const Frame &frame, ShapeNode &node)
{
    if (!f.contains(e.ref(0)))
        return false;
    const StepEntity list = f.entity(e.ref(0));
    if (list.type != "IFCCARTESIANPOINTLIST3D")
        return false;
    std::vector<Vec3> points;
    for (const StepValue &coords : list.arg(0).items) {
        if (coords.items.size() != 3)
            return false;
        points.push_back(frame.point({coords.items[0].number, coords.items[1].number, coords.items[2].number}));
    }
    auto loopOf = [&points](const StepValue &indices, Loop &loop) {
        for (const StepValue &index : indices.items) {
            const long k = long(index.number) - 1;
            if (k < 0 || size_t(k) >= points.size())
                return false;
            loop.push_back(points[size_t(k)]);
        }
        return loop.size() >= 3;
    };
    node.kind = ShapeNode::Faces;
    if (e.type == "IFCTRIANGULATEDFACESET") {
        for (const StepValue &triangle : e.arg(3).items) {
            Loop loop;
            if (!loopOf(triangle, loop))
                return false;
            node.faces.push_back({std::move(loop)});
        }
        return !node.faces.empty();
    }
    for (std::uint32_t fid : e.refs(2)) {
        if (!f.contains(fid))
            return false;
        const StepEntity face = f.entity(fid);
        std::vector<Loop> loops(1);
        if (!loopOf(face.arg(0), loops[0]))
            return false;
        if (face.type == "IFCINDEXEDPOLYGONALFACEWITHVOIDS") {
            for (const StepValue &inner : face.arg(1).items) {
                Loop hole;
                if (!loopOf(inner, hole))
                    return false;
                loops.push_back(std::move(hole));
            }
        }
        node.faces.push_back(std::move(loops));
    }
    return !node.faces.empty();
}

} // namespace qv::ifc
