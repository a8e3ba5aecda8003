#pragma once

// The volume held by faces that already meet edge to edge, worked out from the faces
// themselves (the divergence theorem) without building a solid. Meshes and faceted breps
// mostly come this way and sewing them in the kernel costs far more than the sum.

#include "solidshape.h"

#include <optional>

namespace qv::ifc::geometry {

// The volume enclosed by `faces` (each an outline, then holes), when they form one closed,
// connected surface of flat faces in which every edge is met by exactly one other face that
// runs it the other way. A face that comes twice, once each way, is where two bodies of one
// brep touch: both are left out. Nothing when the faces do not close: then the kernel must
// sew and check them.
// `tolerance`: the distance below which two points are one (same unit as the points).
std::optional<double> closedFacesVolume(const std::vector<std::vector<Loop>> &faces, double tolerance);

} // namespace qv::ifc::geometry
