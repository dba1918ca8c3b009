/*
 * Widens a camera's view just enough to hold a sphere around the car's body box, within the given
 * limits.
 */
#include "game/ui/preview_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/physics.h"

namespace game {

void FitPreviewCamera(engine::Camera& camera, const engine::Node& car, float fov, float maxFov) {
    camera.field_of_view = fov;
    const engine::Node* body = car.find("Collider");
    const auto* box = body ? body->get_component<engine::BoxCollider>() : nullptr;
    if (!box) return;
    const engine::Node& eye = camera.node();
    const engine::Vec3 centre = body->transform_point(box->center());
    // Half the diagonal of the scaled box, so the sphere holds the box however the car is turned.
    const float radius = glm::length(box->size() * body->lossy_scale()) * 0.5f;
    const engine::Vec3 toCar = centre - eye.position();
    const float distance = glm::length(toCar);
    // With the camera inside the sphere no angle can hold it, and asin would get a value above 1.
    if (distance <= radius) return;
    // The sphere's half angle, plus how far its centre lies off the view's axis.
    const float aside =
        glm::degrees(std::acos(std::clamp(glm::dot(toCar / distance, eye.forward()), -1.0f, 1.0f)));
    // With radius 1, distance 2 and the car on the axis, this is 2 * 30 = 60 degrees.
    const float needed = 2 * (glm::degrees(std::asin(radius / distance)) + aside);
    camera.field_of_view = std::clamp(needed, fov, maxFov);
}

}  // namespace game
