#pragma once

// Swept disks (bars, railings) measured without the kernel. The joints of a disk's path are
// mitred at half the angle, so each run of the path is a cylinder cut by two planes through
// its axis: the volume is the ring's area times the path's length, arcs included (Pappus).

#include "solidshape.h"

namespace qv::ifc::geometry {

Measured sweptDiskVolume(const ShapeNode &node);

} // namespace qv::ifc::geometry
