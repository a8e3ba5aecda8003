#include "sweptdisk.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace qv::ifc::geometry {

namespace {

double length(Vec3 v) { return std::sqrt(dot(v, v)); }

// The length of the arc from `a` through `m` to `b`, with its radius; negative when the
// three points lie on one line.
double arcLength(Vec3 a, Vec3 m, Vec3 b, double &radius)
{
    const Vec3 u = m - a, v = b - a;
    const Vec3 w = cross(u, v);
    const double w2 = dot(w, w);
    if (!(w2 > 1e-24 * dot(u, u) * dot(v, v)))
        return -1;
    // The circle's centre, from `a`.
    const Vec3 c = (1 / (2 * w2)) * (dot(u, u) * cross(v, w) + dot(v, v) * cross(w, u));
    radius = length(c);
    const Vec3 from = -1 * c, to = v - c;
    // The arc runs a -> m -> b, turning about w.
    double angle = std::atan2(dot(cross(from, to), (1 / std::sqrt(w2)) * w), dot(from, to));
    if (angle <= 0)
        angle += 2 * std::numbers::pi;
    return radius * angle;
}

// The runs of a path, each with its length and the directions it starts and ends in.
struct Run
{
    double length = 0;
    Vec3 startsAlong, endsAlong;
};

Vec3 unitOf(Vec3 v)
{
    const double l = length(v);
    return l > 0 ? (1 / l) * v : Vec3();
}

// Where an arc a -> m -> b runs at a point p of it: square to the radius, turning about the
// normal of a, m, b.
Vec3 arcDirection(Vec3 a, Vec3 m, Vec3 b, Vec3 p)
{
    const Vec3 u = m - a, v = b - a;
    const Vec3 w = cross(u, v);
    const double w2 = dot(w, w);
    const Vec3 centre = a + (1 / (2 * w2)) * (dot(u, u) * cross(v, w) + dot(v, v) * cross(w, u));
    return unitOf(cross(w, p - centre));
}

// `shortest`: runs shorter than this are repeats of a point with rounding in them.
std::vector<Run> runsOf(const Loop &path, double shortest)
{
    std::vector<Run> runs;
    for (size_t k = 0; k + 1 < path.size(); ++k) {
        Run run;
        if (path.arcAt(k + 1) && k + 2 < path.size()) {
            double radius = 0;
            run.length = arcLength(path[k], path[k + 1], path[k + 2], radius);
            if (!(run.length > 0))
                return {};
            run.startsAlong = arcDirection(path[k], path[k + 1], path[k + 2], path[k]);
            run.endsAlong = arcDirection(path[k], path[k + 1], path[k + 2], path[k + 2]);
            ++k;
        } else {
            run.length = length(path[k + 1] - path[k]);
            run.startsAlong = run.endsAlong = unitOf(path[k + 1] - path[k]);
        }
        // Points the model repeats make runs of no length and no direction.
        if (run.length > shortest)
            runs.push_back(run);
    }
    return runs;
}

} // namespace

double pathLength(const Loop &path, double &smallestArcRadius)
{
    smallestArcRadius = std::numeric_limits<double>::infinity();
    double total = 0;
    for (size_t k = 0; k + 1 < path.size(); ++k) {
        if (path.arcAt(k + 1)) {
            if (k + 2 >= path.size() || path.arcAt(k + 2))
                return -1;
            double radius = 0;
            const double arc = arcLength(path[k], path[k + 1], path[k + 2], radius);
            if (arc < 0)
                return -1;
            total += arc;
            smallestArcRadius = std::min(smallestArcRadius, radius);
            ++k;
        } else {
            total += length(path[k + 1] - path[k]);
        }
    }
    return total;
}

Measured sweptDiskVolume(const ShapeNode &node)
{
    Measured out;
    if (!(node.radius > 0) || !(node.innerRadius >= 0) || !(node.innerRadius < node.radius)) {
        out.problem = "圆盘的半径有误";
        return out;
    }
    double tightest = 0;
    const double along = pathLength(node.path, tightest);
    if (!(along > 0) || !std::isfinite(along)) {
        out.problem = "扫掠路径有误";
        return out;
    }
    // A bend tighter than the disk folds the solid onto itself.
    if (tightest <= node.radius) {
        out.problem = "路径的弯曲半径不大于圆盘半径";
        return out;
    }
    // A corner is mitred: the cut reaches r*tan(turn/2) along the runs on both sides of it.
    // Where the cuts of a run's two ends overlap, the solid passes through itself.
    const std::vector<Run> runs = runsOf(node.path, 1e-6 * node.radius);
    std::vector<double> cut(runs.size() * 2, 0);
    for (size_t k = 0; k + 1 < runs.size(); ++k) {
        const double c = std::clamp(dot(runs[k].endsAlong, runs[k + 1].startsAlong), -1.0, 1.0);
        const double turn = std::acos(c);
        if (turn > std::numbers::pi - 1e-6) {
            out.problem = "路径在转角处折回";
            return out;
        }
        const double reach = node.radius * std::tan(turn / 2);
        cut[2 * k + 1] = reach;
        cut[2 * k + 2] = reach;
    }
    for (size_t k = 0; k < runs.size(); ++k) {
        if (cut[2 * k] + cut[2 * k + 1] > runs[k].length * (1 + 1e-9)) {
            out.problem = "路径的转角太急，圆盘在转角处自交";
            return out;
        }
    }
    out.volume = std::numbers::pi * (node.radius * node.radius - node.innerRadius * node.innerRadius) * along;
    out.ok = std::isfinite(out.volume) && out.volume > 0;
    if (!out.ok)
        out.problem = "实体的体积不大于零";
    return out;
}

} // namespace qv::ifc::geometry
