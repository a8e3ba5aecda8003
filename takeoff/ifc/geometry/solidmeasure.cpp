// The one file that speaks to the geometry kernel: it turns a resolved body into a solid,
// checks that the solid is closed, and measures it.
#include "closedfaces.h"
#include "solidshape.h"
#include "sweptdisk.h"

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepCheck_Shell.hxx>
#include <BRepOffsetAPI_MakePipe.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include <cmath>

namespace qv::ifc::geometry {

namespace {

struct Failed
{
    std::string reason;
};

gp_Pnt pnt(Vec3 v) { return gp_Pnt(v.x, v.y, v.z); }
gp_Vec vec(Vec3 v) { return gp_Vec(v.x, v.y, v.z); }

double length(Vec3 v) { return std::sqrt(dot(v, v)); }

// Newell's normal of a polygon: its direction gives the loop's turning sense.
Vec3 loopNormal(const Loop &loop)
{
    Vec3 n;
    for (size_t k = 0; k < loop.size(); ++k) {
        const Vec3 a = loop[k], b = loop[(k + 1) % loop.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

// A closed outline, or an open path, as a wire of straight edges and circular arcs.
TopoDS_Wire wireOf(const Loop &loop, double tolerance, bool closed = true)
{
    // Points the model repeats would make edges of no length.
    std::vector<Vec3> points;
    std::vector<bool> onArc;
    for (size_t k = 0; k < loop.size(); ++k) {
        if (!points.empty() && length(loop[k] - points.back()) <= tolerance)
            continue;
        points.push_back(loop[k]);
        onArc.push_back(loop.arcAt(k));
    }
    if (closed && points.size() >= 2 && length(points.front() - points.back()) <= tolerance) {
        points.pop_back();
        onArc.pop_back();
    }
    if (points.size() < (closed ? 3u : 2u))
        throw Failed{"轮廓少于三个点"};
    if (!loop.hasArcs()) {
        BRepBuilderAPI_MakePolygon polygon;
        for (const Vec3 &p : points)
            polygon.Add(pnt(p));
        if (closed)
            polygon.Close();
        if (!polygon.IsDone())
            throw Failed{"轮廓不能连成闭合线"};
        return polygon.Wire();
    }
    // A closed outline starts at a corner.
    const size_t n = points.size();
    size_t start = 0;
    if (closed) {
        while (start < n && onArc[start])
            ++start;
    }
    if (start == n || onArc[start])
        throw Failed{"圆弧没有端点"};
    BRepBuilderAPI_MakeWire wire;
    const size_t last = closed ? start + n : n - 1;
    for (size_t k = start; k < last;) {
        const Vec3 a = points[k % n];
        if (onArc[(k + 1) % n]) {
            if ((!closed && k + 2 >= n) || onArc[(k + 2) % n])
                throw Failed{"圆弧没有端点"};
            GC_MakeArcOfCircle arc(pnt(a), pnt(points[(k + 1) % n]), pnt(points[(k + 2) % n]));
            if (!arc.IsDone())
                throw Failed{"圆弧的三点在一条直线上"};
            wire.Add(BRepBuilderAPI_MakeEdge(arc.Value()).Edge());
            k += 2;
        } else {
            BRepBuilderAPI_MakeEdge edge(pnt(a), pnt(points[(k + 1) % n]));
            if (!edge.IsDone())
                throw Failed{"轮廓不能连成闭合线"};
            wire.Add(edge.Edge());
            k += 1;
        }
        if (!wire.IsDone())
            throw Failed{"轮廓不能连成闭合线"};
    }
    return wire.Wire();
}

// A planar face of an outline and its holes (holes turned against the outline).
TopoDS_Face faceOf(const std::vector<Loop> &loops, double tolerance)
{
    if (loops.empty())
        throw Failed{"面没有边界"};
    const Vec3 outward = loopNormal(loops.front());
    BRepBuilderAPI_MakeFace make(wireOf(loops.front(), tolerance), true);
    if (!make.IsDone())
        throw Failed{"轮廓不在一个平面上"};
    for (size_t k = 1; k < loops.size(); ++k) {
        TopoDS_Wire hole = wireOf(loops[k], tolerance);
        if (dot(loopNormal(loops[k]), outward) > 0)
            hole = TopoDS::Wire(hole.Reversed());
        make.Add(hole);
    }
    if (!make.IsDone())
        throw Failed{"轮廓的洞不能放入面中"};
    return make.Face();
}

// A face swept along a straight line: the pipe along a one-edge spine keeps the face's
// orientation, which is the prism of an extrusion, oblique ones included.
TopoDS_Shape prism(const TopoDS_Face &face, Vec3 from, Vec3 direction)
{
    if (length(direction) <= 0)
        throw Failed{"拉伸长度为零"};
    // The pipe takes the profile to the spine's start: the spine starts on the face.
    const gp_Pnt start = pnt(from);
    const gp_Pnt end = start.Translated(vec(direction));
    BRepBuilderAPI_MakeEdge edge(start, end);
    if (!edge.IsDone())
        throw Failed{"拉伸失败"};
    BRepOffsetAPI_MakePipe make(BRepBuilderAPI_MakeWire(edge.Edge()).Wire(), face);
    make.Build();
    if (!make.IsDone())
        throw Failed{"拉伸失败"};
    return make.Shape();
}

bool isClosed(const TopoDS_Shell &shell)
{
    BRepCheck_Shell check(shell);
    return check.Closed() == BRepCheck_NoError;
}

Vec3 unit(Vec3 v)
{
    const double l = length(v);
    if (l <= 0)
        throw Failed{"方向为零向量"};
    return (1 / l) * v;
}

// Two unit vectors square to `n` and to each other.
void planeAxes(Vec3 n, Vec3 &u, Vec3 &v)
{
    const Vec3 helper = std::abs(n.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    u = unit(cross(n, helper));
    v = cross(n, u);
}

// The material side of a plane, as a box large enough to hold the operand it cuts:
// the side `normal` points away from.
TopoDS_Shape halfSpaceBox(Vec3 point, Vec3 normal, Vec3 centre, double size)
{
    const Vec3 n = unit(normal);
    Vec3 u, v;
    planeAxes(n, u, v);
    const double reach = size + length(centre - point);
    const Vec3 c = centre - dot(centre - point, n) * n;
    const Loop square{c - reach * u - reach * v, c + reach * u - reach * v, c + reach * u + reach * v,
                      c - reach * u + reach * v};
    return prism(faceOf({square}, 0), square.front(), (-2 * reach) * n);
}

struct Builder
{
    double tolerance;

    TopoDS_Shape build(const ShapeNode &node, const Bnd_Box *room)
    {
        switch (node.kind) {
        case ShapeNode::Extrusion:
            if (node.loops.empty() || node.loops.front().empty())
                throw Failed{"轮廓为空"};
            return prism(faceOf(node.loops, tolerance), node.loops.front().front(), node.direction);
        case ShapeNode::CircleExtrusion: {
            return prism(diskFace(node), node.point, node.direction);
        }
        case ShapeNode::Faces:
            return closedShell(node);
        case ShapeNode::Revolution:
            return revolution(node);
        case ShapeNode::SweptDisk:
            return sweptDisk(node);
        case ShapeNode::HalfSpace:
        case ShapeNode::BoundedHalfSpace:
            return halfSpace(node, room);
        case ShapeNode::Difference:
        case ShapeNode::Union:
        case ShapeNode::Intersection:
            return boolean(node);
        }
        throw Failed{"未知的形体"};
    }

    static TopoDS_Face diskFace(const ShapeNode &node)
    {
        if (node.radius <= 0)
            throw Failed{"圆的半径不大于零"};
        const gp_Circ circle(gp_Ax2(pnt(node.point), gp_Dir(vec(unit(node.normal)))), node.radius);
        const TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(circle);
        const TopoDS_Wire wire = BRepBuilderAPI_MakeWire(edge);
        BRepBuilderAPI_MakeFace face(wire, true);
        if (!face.IsDone())
            throw Failed{"圆形轮廓失败"};
        return face.Face();
    }

    // The profile swept along an arc about the axis: a pipe along a circle keeps the
    // profile's place relative to the axis, which is a revolution.
    TopoDS_Shape revolution(const ShapeNode &node)
    {
        // The profile: an outline with holes, or a disk (children[0]).
        const ShapeNode *disk = node.children.empty() ? nullptr : &node.children.front();
        if (!disk && (node.loops.empty() || node.loops.front().empty()))
            throw Failed{"轮廓为空"};
        if (!(std::abs(node.angle) > 0) || std::abs(node.angle) > 2 * M_PI + 1e-9)
            throw Failed{"旋转角度有误"};
        Vec3 axis = unit(node.normal);
        // The axis lies in the profile's plane, and the profile on one side of it: else the
        // turned profile passes through itself.
        const Vec3 plane = disk ? unit(disk->normal) : unit(loopNormal(node.loops.front()));
        const Vec3 p0 = disk ? disk->point : node.loops.front().front();
        if (std::abs(dot(axis, plane)) > 1e-6 || std::abs(dot(node.point - p0, plane)) > tolerance)
            throw Failed{"旋转轴不在轮廓平面内"};
        const Vec3 across = cross(plane, axis);
        Loop outline = disk ? Loop{disk->point - disk->radius * across, disk->point + disk->radius * across}
                            : node.loops.front();
        bool below = false, above = false;
        for (const Loop &loop : disk ? std::vector<Loop>{outline} : node.loops) {
            for (const Vec3 &p : loop) {
                const double side = dot(p - node.point, across);
                below = below || side < -tolerance;
                above = above || side > tolerance;
            }
        }
        if (below && above)
            throw Failed{"轮廓跨过旋转轴"};
        if (node.angle < 0)
            axis = -1 * axis;
        // The spine starts at the profile's point farthest from the axis.
        Vec3 far, centre;
        double reach = 0;
        for (const Vec3 &p : outline) {
            const Vec3 foot = node.point + dot(p - node.point, axis) * axis;
            const double d = length(p - foot);
            if (d > reach) {
                reach = d;
                far = p;
                centre = foot;
            }
        }
        if (!(reach > tolerance))
            throw Failed{"轮廓在旋转轴上"};
        const gp_Circ circle(gp_Ax2(pnt(centre), gp_Dir(vec(axis)), gp_Dir(vec(far - centre))), reach);
        const double turn = std::min(std::abs(node.angle), 2 * M_PI);
        TopoDS_Edge edge;
        if (turn >= 2 * M_PI - 1e-9) {
            edge = BRepBuilderAPI_MakeEdge(circle).Edge();
        } else {
            GC_MakeArcOfCircle arc(circle, 0, turn, true);
            if (!arc.IsDone())
                throw Failed{"旋转失败"};
            edge = BRepBuilderAPI_MakeEdge(arc.Value()).Edge();
        }
        BRepOffsetAPI_MakePipe make(BRepBuilderAPI_MakeWire(edge).Wire(),
                                    disk ? diskFace(*disk) : faceOf(node.loops, tolerance));
        make.Build();
        if (!make.IsDone())
            throw Failed{"旋转失败"};
        return make.Shape();
    }

    // A disk swept along the path, mitred at its corners; a ring is the disk less the inner one.
    TopoDS_Shape sweptDisk(const ShapeNode &node)
    {
        // Radii, path and corners as the measuring without the kernel checks them.
        const Measured plain = sweptDiskVolume(node);
        if (!plain.ok)
            throw Failed{plain.problem};
        const TopoDS_Wire spine = wireOf(node.path, tolerance, false);
        auto tube = [&](double radius) {
            if (node.path.size() < 2)
                throw Failed{"扫掠路径有误"};
            const Vec3 start = node.path[0];
            const Vec3 along = node.path.arcAt(1) ? tangentOfArc(node.path[0], node.path[1], node.path[2])
                                                  : unit(node.path[1] - node.path[0]);
            const gp_Circ circle(gp_Ax2(pnt(start), gp_Dir(vec(along))), radius);
            BRepOffsetAPI_MakePipeShell make(spine);
            make.SetTransitionMode(BRepBuilderAPI_RightCorner);
            make.Add(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circle).Edge()).Wire());
            make.Build();
            if (!make.IsDone() || !make.MakeSolid())
                throw Failed{"扫掠失败"};
            return make.Shape();
        };
        const TopoDS_Shape outer = tube(node.radius);
        if (node.innerRadius <= 0)
            return outer;
        return operate(ShapeNode::Difference, outer, tube(node.innerRadius));
    }

    // The direction in which the arc a -> m -> b leaves a.
    static Vec3 tangentOfArc(Vec3 a, Vec3 m, Vec3 b)
    {
        const Vec3 n = cross(m - a, b - a);
        const Vec3 u = m - a, v = b - a;
        const double w2 = dot(n, n);
        if (!(w2 > 0))
            throw Failed{"圆弧的三点在一条直线上"};
        const Vec3 c = (1 / (2 * w2)) * (dot(u, u) * cross(v, n) + dot(v, v) * cross(n, u));
        return unit(cross(n, -1 * c));
    }

    TopoDS_Shape closedShell(const ShapeNode &node)
    {
        BRepBuilderAPI_Sewing sewing(tolerance);
        for (const std::vector<Loop> &face : node.faces)
            sewing.Add(faceOf(face, tolerance));
        sewing.Perform();
        const TopoDS_Shape sewn = sewing.SewedShape();
        TopoDS_Shell shell;
        int shells = 0;
        for (TopExp_Explorer it(sewn, TopAbs_SHELL); it.More(); it.Next()) {
            shell = TopoDS::Shell(it.Current());
            ++shells;
        }
        if (shells != 1 || sewing.NbFreeEdges() > 0 || !isClosed(shell))
            throw Failed{"面未围成封闭的实体"};
        BRepBuilderAPI_MakeSolid make(shell);
        if (!make.IsDone())
            throw Failed{"面未围成封闭的实体"};
        TopoDS_Solid solid = make.Solid();
        BRepLib::OrientClosedSolid(solid);
        return solid;
    }

    TopoDS_Shape halfSpace(const ShapeNode &node, const Bnd_Box *room)
    {
        if (!room || room->IsVoid())
            throw Failed{"半空间只能用于剪切"};
        double x0, y0, z0, x1, y1, z1;
        room->Get(x0, y0, z0, x1, y1, z1);
        const Vec3 centre{(x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2};
        const double size = 2 * length(Vec3{x1 - x0, y1 - y0, z1 - z0}) + 1;
        TopoDS_Shape side = halfSpaceBox(node.point, node.normal, centre, size);
        if (node.kind == ShapeNode::HalfSpace)
            return side;
        if (node.loops.empty())
            throw Failed{"有界半空间没有边界"};
        // The prism of the boundary, reaching past the operand both ways.
        const Vec3 d = unit(node.direction);
        const double reach = size + length(centre - node.point);
        Loop moved;
        for (const Vec3 &p : node.loops.front())
            moved.push_back(p - reach * d);
        const TopoDS_Shape bound = prism(faceOf({moved}, tolerance), moved.front(), (2 * reach) * d);
        return operate(ShapeNode::Intersection, side, bound);
    }

    TopoDS_Shape operate(ShapeNode::Kind kind, const TopoDS_Shape &a, const TopoDS_Shape &b)
    {
        auto finish = [](BRepAlgoAPI_BooleanOperation &op) {
            op.Build();
            if (!op.IsDone() || op.HasErrors())
                throw Failed{"布尔运算失败"};
            return op.Shape();
        };
        if (kind == ShapeNode::Difference) {
            BRepAlgoAPI_Cut op(a, b);
            return finish(op);
        }
        if (kind == ShapeNode::Union) {
            BRepAlgoAPI_Fuse op(a, b);
            return finish(op);
        }
        BRepAlgoAPI_Common op(a, b);
        return finish(op);
    }

    TopoDS_Shape boolean(const ShapeNode &node)
    {
        if (node.children.size() < 2)
            throw Failed{"布尔运算缺少运算对象"};
        TopoDS_Shape result = build(node.children.front(), nullptr);
        for (size_t k = 1; k < node.children.size(); ++k) {
            Bnd_Box box;
            BRepBndLib::Add(result, box);
            result = operate(node.kind, result, build(node.children[k], &box));
        }
        return result;
    }
};

// Every shell of the result closed, at least one solid, and the kernel's own check passed.
void checkClosed(const TopoDS_Shape &shape)
{
    int solids = 0;
    for (TopExp_Explorer it(shape, TopAbs_SOLID); it.More(); it.Next())
        ++solids;
    if (solids == 0)
        throw Failed{"结果不是实体"};
    for (TopExp_Explorer it(shape, TopAbs_SHELL); it.More(); it.Next()) {
        if (!isClosed(TopoDS::Shell(it.Current())))
            throw Failed{"结果的表面未封闭"};
    }
    BRepCheck_Analyzer analyzer(shape);
    if (!analyzer.IsValid())
        throw Failed{"结果不是有效的实体"};
}

} // namespace

Measured measureVolume(const ShapeNode &node, double tolerance)
{
    Measured out;
    if (node.kind == ShapeNode::Faces) {
        if (const std::optional<double> volume = closedFacesVolume(node.faces, tolerance)) {
            out.ok = true;
            out.volume = *volume;
            return out;
        }
    }
    // Measured from its radii and path: the kernel's sweeps are not sure at mitred corners.
    if (node.kind == ShapeNode::SweptDisk)
        return sweptDiskVolume(node);
    try {
        Builder builder{tolerance};
        const TopoDS_Shape shape = builder.build(node, nullptr);
        checkClosed(shape);
        GProp_GProps props;
        BRepGProp::VolumeProperties(shape, props);
        const double volume = props.Mass();
        if (!std::isfinite(volume) || volume <= 0)
            throw Failed{"实体的体积不大于零"};
        out.ok = true;
        out.volume = volume;
    } catch (const Failed &failed) {
        out.problem = failed.reason;
    } catch (const Standard_Failure &) {
        out.problem = "几何计算失败";
    }
    return out;
}

bool kernelAvailable()
{
    return true;
}

} // namespace qv::ifc::geometry
