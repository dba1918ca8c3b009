#pragma once
// Billboard: turns its node every frame to the main camera's rotation, so that whatever is
// drawn in the node's XY plane (sprites, 3D text) and in its children's faces the camera,
// upright on screen and reading left to right, however the node's parents are turned. It
// turns the node after every late update (the follow camera's included) and before the
// frame is drawn, so the camera of this frame is the one it faces.
//
// Template name "Billboard"; no fields.
#include "engine/core/component.h"
#include "engine/core/world.h"

namespace engine {

class Camera;

class Billboard : public Component {
  public:
    // Turns the node to `camera`'s rotation now.
    void face(const Camera& camera);

  protected:
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

  private:
    void face_main_camera();
    void stop();
    World::SystemId system_ = 0;
};

}  // namespace engine
