#pragma once
// The 3D car previews of the forms (the shop, the result screen): each draws its car with a
// camera of its own at a set place and view, which a long car (Limo, Truck) overflows.
#include "platform/engine.h"
#include "platform/render.h"

namespace game {

// Sets `camera`'s view to `fov` degrees, opened up to `maxFov` for a car whose body (its
// "Collider" child's box) would leave the view when turned: the sphere around that box
// fits inside. A car without a body box keeps `fov`.
void FitPreviewCamera(engine::Camera& camera, const engine::Node& car, float fov, float maxFov);

}  // namespace game
