// Builds without the geometry kernel (the fuzz targets): only faces that close by themselves
// and swept disks are measured.
#include "closedfaces.h"
#include "solidshape.h"
#include "sweptdisk.h"

namespace qv::ifc::geometry {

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
    if (node.kind == ShapeNode::SweptDisk)
        return sweptDiskVolume(node);
    out.problem = "本版本不含几何内核";
    return out;
}

bool kernelAvailable()
{
    return false;
}

} // namespace qv::ifc::geometry
