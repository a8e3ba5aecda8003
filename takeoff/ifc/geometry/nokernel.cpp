// Builds without the geometry kernel (the fuzz targets): nothing is measured.
#include "solidshape.h"

namespace qv::ifc::geometry {

Measured measureVolume(const ShapeNode &, double)
{
    Measured out;
    out.problem = "本版本不含几何内核";
    return out;
}

bool kernelAvailable()
{
    return false;
}

} // namespace qv::ifc::geometry
