#pragma once

// A body as the IFC reader resolves it, in plain coordinates, for the geometry kernel to turn
// into a solid and measure. Only this header is seen by the reader: the kernel's own headers
// stay in solidmeasure.cpp, the one file that includes them.

#include <algorithm>
#include <string>
#include <vector>

namespace qv::ifc::geometry {

struct Vec3
{
    double x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// A placement: p -> origin + x*axis[0] + y*axis[1] + z*axis[2] (axes orthonormal for the
// IFC placements, scaled for the transformation operators).
struct Frame
{
    Vec3 origin;
    Vec3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    Vec3 point(Vec3 p) const { return origin + p.x * axis[0] + p.y * axis[1] + p.z * axis[2]; }
    Vec3 direction(Vec3 d) const { return d.x * axis[0] + d.y * axis[1] + d.z * axis[2]; }
    // The inverse of an orthonormal frame.
    Frame inverse() const
    {
        Frame f;
        for (int r = 0; r < 3; ++r)
            f.axis[r] = {axis[0].x * (r == 0) + axis[0].y * (r == 1) + axis[0].z * (r == 2),
                         axis[1].x * (r == 0) + axis[1].y * (r == 1) + axis[1].z * (r == 2),
                         axis[2].x * (r == 0) + axis[2].y * (r == 1) + axis[2].z * (r == 2)};
        f.origin = -1 * f.direction(origin);
        return f;
    }
    // This frame placed within `outer`.
    Frame within(const Frame &outer) const
    {
        Frame f;
        f.origin = outer.point(origin);
        for (int k = 0; k < 3; ++k)
            f.axis[k] = outer.direction(axis[k]);
        return f;
    }
};

// A chain of points, closed (the last point not repeated) for outlines, open for the paths
// of sweeps. A point marked in `onArc` is no corner: it lies on the circular arc that runs
// from the point before it to the point after it.
struct Loop : std::vector<Vec3>
{
    using std::vector<Vec3>::vector;
    std::vector<bool> onArc; // by point; missing entries are corners

    bool arcAt(size_t k) const { return k < onArc.size() && onArc[k]; }
    void pushArcPoint(Vec3 p)
    {
        onArc.resize(size(), false);
        push_back(p);
        onArc.push_back(true);
    }
    // Appends `other` (its marks with it).
    void append(const Loop &other)
    {
        onArc.resize(size(), false);
        for (size_t k = 0; k < other.size(); ++k) {
            push_back(other[k]);
            onArc.push_back(other.arcAt(k));
        }
    }
    // The same chain run the other way.
    void reverse()
    {
        onArc.resize(size(), false);
        std::reverse(begin(), end());
        std::reverse(onArc.begin(), onArc.end());
    }
    bool hasArcs() const { return std::find(onArc.begin(), onArc.end(), true) != onArc.end(); }
};

// The length of an open chain of straight and arc segments; negative when an arc's three
// points lie on one line or an arc has no corner after it. `smallestArcRadius` is set to the
// radius of the tightest arc (infinity without arcs).
double pathLength(const Loop &path, double &smallestArcRadius);

struct ShapeNode
{
    enum Kind {
        Extrusion,        // `loops` (first the outline, then holes) swept along `direction`
        CircleExtrusion,  // a disk of `radius` about `point` square to `normal`, swept along `direction`
        Faces,            // a closed shell of planar faces, each `faces[k]` outline then holes
        HalfSpace,        // the side of the plane (`point`, `normal`) that `normal` points away from
        BoundedHalfSpace, // the same, within the prism of `loops[0]` along `direction` (both ways)
        Revolution,       // `loops` (or the disk children[0]) turned by `angle` (radians) about the axis
                          // through `point` along `normal`
        SweptDisk,        // a disk of `radius` (less `innerRadius`) swept along the open chain `path`
        Difference,       // children[0] less the others
        Union,
        Intersection,
    };
    Kind kind = Extrusion;
    std::vector<Loop> loops;
    std::vector<std::vector<Loop>> faces;
    Vec3 direction; // full length of the sweep (Extrusion, CircleExtrusion)
    Vec3 point, normal;
    double radius = 0;
    double innerRadius = 0; // SweptDisk: 0 for a solid bar
    double angle = 0;       // Revolution
    Loop path;              // SweptDisk
    std::vector<ShapeNode> children;
};

struct Measured
{
    bool ok = false;
    double volume = 0;
    std::string problem; // why there is no volume (ok false)
};

// The volume of the node's solid, in the cube of its coordinates' unit. Fails (with the
// reason) when the kernel cannot make a closed solid of it or a boolean operation fails.
// `tolerance`: the distance below which two points are one (same unit).
Measured measureVolume(const ShapeNode &node, double tolerance);

// Whether measureVolume uses the geometry kernel (false in builds without it).
bool kernelAvailable();

} // namespace qv::ifc::geometry
