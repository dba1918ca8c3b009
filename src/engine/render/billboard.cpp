#include "engine/render/billboard.h"

#include "engine/core/node.h"
#include "engine/core/system_order.h"
#include "engine/render/camera.h"

namespace engine {

void Billboard::face(const Camera& camera) {
    node().set_rotation(camera.node().rotation());
}

void Billboard::face_main_camera() {
    if (Camera* camera = Camera::main(world())) face(*camera);
}

void Billboard::on_enable() {
    if (system_ == 0)
        system_ = world().add_system(
            Phase::LateUpdate, [this] { face_main_camera(); }, system_order::kBillboards);
    face_main_camera();
}

void Billboard::on_disable() {
    stop();
}

void Billboard::on_destroy() {
    stop();
}

void Billboard::stop() {
    if (system_ != 0) world().remove_system(system_);
    system_ = 0;
}

}  // namespace engine
