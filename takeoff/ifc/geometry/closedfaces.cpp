#include "closedfaces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <unordered_map>

namespace qv::ifc::geometry {

namespace {

double length(Vec3 v) { return std::sqrt(dot(v, v)); }

// Twice the vector area of a loop (Newell): its direction is the loop's turning sense.
Vec3 areaVector(const std::vector<Vec3> &loop)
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

struct CellKey
{
    std::int64_t x, y, z;
    bool operator==(const CellKey &o) const { return x == o.x && y == o.y && z == o.z; }
};
struct CellHash
{
    size_t operator()(const CellKey &k) const
    {
        std::uint64_t h = std::uint64_t(k.x) * 0x9E3779B97F4A7C15ull;
        h ^= std::uint64_t(k.y) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h ^= std::uint64_t(k.z) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        return size_t(h);
    }
};

struct Ring
{
    std::vector<std::uint32_t> ids;
    std::vector<Vec3> points;
};

std::uint32_t root(std::vector<std::uint32_t> &parent, std::uint32_t k)
{
    while (parent[k] != k)
        k = parent[k] = parent[parent[k]];
    return k;
}

} // namespace

std::optional<double> closedFacesVolume(const std::vector<std::vector<Loop>> &faces, double tolerance)
{
    if (faces.size() < 4 || !(tolerance > 0))
        return std::nullopt;
    // Points closer than the tolerance are one vertex. Points that fall on two sides of a cell
    // border stay two: their edges then do not meet and the kernel's sewing takes over.
    std::unordered_map<CellKey, std::uint32_t, CellHash> vertices;
    auto vertexOf = [&](Vec3 p, std::uint32_t &id) {
        const double x = p.x / tolerance, y = p.y / tolerance, z = p.z / tolerance;
        constexpr double Reach = 1e15;
        if (!(std::abs(x) < Reach && std::abs(y) < Reach && std::abs(z) < Reach))
            return false;
        const CellKey key{std::llround(x), std::llround(y), std::llround(z)};
        id = vertices.try_emplace(key, std::uint32_t(vertices.size())).first->second;
        return true;
    };

    // Each directed edge, by its two vertices, and the face it belongs to.
    std::unordered_map<std::uint64_t, std::uint32_t> edges;
    std::vector<std::uint32_t> parent(faces.size());
    std::iota(parent.begin(), parent.end(), 0u);
    // Sums of the tetrahedra from a point near the body: keeps the terms small.
    const Vec3 base = faces.front().empty() || faces.front().front().empty() ? Vec3() : faces.front().front().front();
    double sixfold = 0;

    std::vector<std::vector<Ring>> rings(faces.size());
    for (std::uint32_t fi = 0; fi < faces.size(); ++fi) {
        const std::vector<Loop> &face = faces[fi];
        if (face.empty())
            return std::nullopt;
        for (const Loop &loop : face) {
            Ring ring;
            for (const Vec3 &p : loop) {
                std::uint32_t id = 0;
                if (!vertexOf(p, id))
                    return std::nullopt;
                if (!ring.ids.empty() && ring.ids.back() == id)
                    continue;
                ring.ids.push_back(id);
                ring.points.push_back(p - base);
            }
            while (ring.ids.size() > 1 && ring.ids.back() == ring.ids.front()) {
                ring.ids.pop_back();
                ring.points.pop_back();
            }
            if (ring.ids.size() < 3)
                return std::nullopt;
            rings[fi].push_back(std::move(ring));
        }
        // A flat face: every point on the plane of its outline.
        const Vec3 normal = areaVector(rings[fi].front().points);
        const double area2 = length(normal);
        if (!(area2 > 0))
            return std::nullopt;
        const Vec3 n = (1 / area2) * normal;
        const double offset = dot(n, rings[fi].front().points.front());
        for (size_t r = 0; r < rings[fi].size(); ++r) {
            Ring &ring = rings[fi][r];
            for (const Vec3 &p : ring.points) {
                if (std::abs(dot(n, p) - offset) > tolerance)
                    return std::nullopt;
            }
            // Holes run against their outline.
            if (r > 0 && dot(areaVector(ring.points), n) > 0) {
                std::reverse(ring.ids.begin(), ring.ids.end());
                std::reverse(ring.points.begin(), ring.points.end());
            }
        }
    }

    // Bodies laid face to face in one brep bring the face they share twice, once each way:
    // the pair is inside the whole and is left out, so the rest closes as one surface.
    // (Their terms of the volume would cancel anyway.)
    std::vector<bool> inside(faces.size(), false);
    {
        auto startAtLowest = [](std::vector<std::uint32_t> ids) {
            std::rotate(ids.begin(), std::min_element(ids.begin(), ids.end()), ids.end());
            return ids;
        };
        std::map<std::vector<std::uint32_t>, std::vector<std::uint32_t>> byOutline;
        for (std::uint32_t fi = 0; fi < faces.size(); ++fi) {
            if (rings[fi].size() == 1)
                byOutline[startAtLowest(rings[fi].front().ids)].push_back(fi);
        }
        for (auto &[ids, list] : byOutline) {
            std::vector<std::uint32_t> reversed(ids.rbegin(), ids.rend());
            const auto twin = byOutline.find(startAtLowest(reversed));
            if (twin == byOutline.end() || twin->second.empty() || list.empty() || &twin->second == &list)
                continue;
            while (!list.empty() && !twin->second.empty()) {
                inside[list.back()] = inside[twin->second.back()] = true;
                list.pop_back();
                twin->second.pop_back();
            }
        }
    }

    std::uint32_t kept = 0, firstKept = 0;
    for (std::uint32_t fi = 0; fi < faces.size(); ++fi) {
        if (inside[fi])
            continue;
        if (kept++ == 0)
            firstKept = fi;
        for (const Ring &ring : rings[fi]) {
            const size_t count = ring.ids.size();
            for (size_t k = 0; k < count; ++k) {
                const std::uint64_t key = (std::uint64_t(ring.ids[k]) << 32) | ring.ids[(k + 1) % count];
                if (!edges.try_emplace(key, fi).second)
                    return std::nullopt; // two faces run the same edge the same way
            }
            const Vec3 p0 = ring.points.front();
            for (size_t k = 1; k + 1 < count; ++k)
                sixfold += dot(p0, cross(ring.points[k], ring.points[k + 1]));
        }
    }
    if (kept < 4)
        return std::nullopt;
    // Every edge met by its reverse, and all faces joined into one surface.
    for (const auto &[key, face] : edges) {
        const std::uint64_t reverse = (key << 32) | (key >> 32);
        const auto other = edges.find(reverse);
        if (other == edges.end())
            return std::nullopt;
        parent[root(parent, face)] = root(parent, other->second);
    }
    const std::uint32_t first = root(parent, firstKept);
    for (std::uint32_t fi = 0; fi < faces.size(); ++fi) {
        if (!inside[fi] && root(parent, fi) != first)
            return std::nullopt;
    }
    // Faces turned inward all round give the same volume with the sign reversed.
    const double volume = std::abs(sixfold) / 6;
    if (!std::isfinite(volume) || !(volume > 0))
        return std::nullopt;
    return volume;
}

} // namespace qv::ifc::geometry
