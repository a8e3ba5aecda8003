#pragma once

#include "stepfile.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

namespace qv::ifc {

// The kinds of building element the import knows, each with its IFC class name.
enum class Category : int {
    Wall, Slab, Beam, Column, Footing, Pile, Stair, Roof, Door, Window, Railing, Covering
};
inline constexpr int CategoryCount = 12;
// "IfcWall", "IfcSlab", ...: the key of the item-name mapping.
QString categoryKey(Category category);

// One extruded solid of an element's body, in metres.
struct Solid
{
    enum Shape { Rectangle, Circle, Polygon } shape = Rectangle;
    double x = 0, y = 0;   // Rectangle
    double radius = 0;     // Circle
    double area = 0;       // the profile's area (all shapes)
    double depth = 0;      // the extrusion's height measured square to the profile
    double volume() const { return area * depth; }
};

// An opening cut into an element (through IfcRelVoidsElement), in metres. `depth` is how far
// it reaches through its host: its own extrusion, at most the host's thickness.
struct Opening
{
    QString note;     // "门M1", "窗C1", "洞口"
    double width = 0, height = 0, depth = 0;
    bool hasDimensions = false;
    double volume = 0; // what it takes out of the host
    // Its face in the host's plane (m2): width x height, else its profile's area; 0 when
    // unknown. Measurement rules leave openings below a size in the host.
    double faceArea = 0;
    // What its real shape takes out of a kernel-measured host (m3, valid with cutMeasured).
    bool cutMeasured = false;
    double cutVolume = 0;
};

struct Storey
{
    std::uint32_t id = 0;
    QString name;
    double elevation = 0;
};

struct Element
{
    std::uint32_t id = 0;
    QString globalId;
    QString name;
    QString tag;
    // The name of the element this one is a part of (a stair's flight, a roof's slab), empty
    // for a whole or a free element.
    QString wholeName;
    QByteArray ifcType; // upper case, as in the file
    Category category = Category::Wall;
    int storey = -1; // index into Model::storeys, -1 when in none
    // From the element's quantity sets, converted to m, m2, m3; base-quantity sets first.
    QHash<QString, double> quantities;
    // The body as extruded solids; geometryKnown is false when some part of it is of a kind
    // the reader does not compute (then no volume is taken from geometry).
    std::vector<Solid> solids;
    bool geometryKnown = false;
    // Why the body gives no solids, for the user to follow up (empty when it does).
    QString bodyProblem;
    // A body other than plain extrusions, measured by the geometry kernel: its volume (m3,
    // openings not subtracted), its net volume with the openings' real shapes cut out
    // (m3, valid with netMeasured), and the kind of shape for the note (「剪切实体」...).
    bool measured = false;
    double measuredVolume = 0;
    bool netMeasured = false;
    double measuredNetVolume = 0;
    QString shapeKind;
    // The length of the paths of a body made of swept disks only (bars, railings), m; 0 else.
    double measuredLength = 0;
    std::vector<Opening> openings;
    double overallWidth = 0, overallHeight = 0; // doors and windows, m
    // The host's thickness for its openings (m), 0 when unknown.
    double thickness = 0;

    bool quantity(const QString &name, double &value) const;
};

// What the import needs of an IFC model: units, storeys, the building elements with their
// quantity sets, bodies and openings. Lengths, areas and volumes are in m, m2, m3.
class Model
{
public:
    // Throws StepError for a file that is not an IFC2x3 or IFC4 model or is damaged.
    static Model read(const StepFile &file);

    QString schema;             // "IFC2X3", "IFC4", ...
    QString projectId;          // the GlobalId of the model's IfcProject (empty when none)
    double lengthFactor = 1;    // one file length unit in metres
    double areaFactor = 1;
    double volumeFactor = 1;
    double angleFactor = 1;     // one file plane angle unit in radians
    std::vector<Storey> storeys; // by elevation
    std::vector<Element> elements;
};

} // namespace qv::ifc
