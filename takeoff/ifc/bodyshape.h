#pragma once

#include "solidshape.h"
#include "stepfile.h"

#include <QString>

#include <vector>

namespace qv::ifc {

// Resolves the items of a body representation into shapes for the geometry kernel: placements,
// profiles, booleans with half-spaces, face sets and mapped items, all in the file's length
// unit. What it cannot resolve it names, so that the user can be told.
class BodyShapes
{
public:
    explicit BodyShapes(const StepFile &file) : f(file) {}

    // One shape per item; false with `problem` set when an item is of a kind not resolved.
    // `volumeScale` is the product of the scale factors of mapped items, per shape.
    struct Resolved
    {
        geometry::ShapeNode node;
        double volumeScale = 1;
    };
    // `frame` places the items (identity: the body's own coordinates).
    bool resolve(const std::vector<std::uint32_t> &items, std::vector<Resolved> &out, QString &kind,
                 QString &problem, const geometry::Frame &frame = geometry::Frame());
    // Radians per plane angle unit of the file (revolutions, arcs trimmed by angle).
    void setAngleFactor(double factor) { m_angleFactor = factor; }
    // An IfcAxis2Placement3D or 2D as a frame (unset: the identity).
    bool placementOf(std::uint32_t id, geometry::Frame &frame) const { return placement(id, frame); }

private:
    bool item(std::uint32_t id, const geometry::Frame &frame, double scale, std::vector<Resolved> &out,
              int depth);
    bool solid(std::uint32_t id, const geometry::Frame &frame, geometry::ShapeNode &node, int depth);
    bool extrusion(const StepEntity &e, const geometry::Frame &frame, geometry::ShapeNode &node);
    bool profile(std::uint32_t id, const geometry::Frame &frame, geometry::Vec3 sweep,
                 geometry::ShapeNode &node, int depth);
    bool curve(std::uint32_t id, const geometry::Frame &frame, geometry::Loop &loop, int depth);
    bool trimmedCircle(const StepEntity &c, const geometry::Frame &frame, geometry::Loop &loop);
    bool revolution(const StepEntity &e, const geometry::Frame &frame, geometry::ShapeNode &node);
    bool sweptDisk(const StepEntity &e, const geometry::Frame &frame, geometry::ShapeNode &node);
    bool faces(const std::vector<std::uint32_t> &faceIds, const geometry::Frame &frame,
               std::vector<std::vector<geometry::Loop>> &out);
    bool indexedFaces(const StepEntity &e, const geometry::Frame &frame, geometry::ShapeNode &node);
    bool point(std::uint32_t id, geometry::Vec3 &p) const;
    bool direction(std::uint32_t id, geometry::Vec3 &d) const;
    bool placement(std::uint32_t id, geometry::Frame &frame) const;
    bool fail(const QByteArray &type);

    const StepFile &f;
    QString m_kind;
    QString m_problem;
    double m_angleFactor = 1;
};

} // namespace qv::ifc
