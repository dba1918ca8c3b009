#pragma once
// Billboard: turns its node every frame to the main camera's rotation, so that whatever is
// drawn in the node's XY plane (sprites, 3D text) and in its children's faces the camera,
// upright on screen and reading left to right, however the node's parents are turned. It
// turns the node after every late update (the follow camera's included) and before the
// frame is drawn, so the camera of this frame is the one it faces.
//
// With a `view_size`, what it shows also stays whole on screen: when the rect of that size
// (metres of the node's XY plane, times its world scale) centred on the node's own place
// would cross an edge of the camera's view, the node slides along the view plane until the
// rect lies `view_margin` pixels inside, by at most the rect's half size and the margin, so
// that it stays whole while its own place is on screen and leaves the view with it after.
//
// Template name "Billboard"; fields "view_size" ([w, h]) and "view_margin" (pixels).
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/world.h"

namespace engine {

class Camera;

class Billboard : public Component {
  public:
    Vec2 view_size{0, 0};  // 0: the node stays where it is
    float view_margin = 8;

    // Turns the node to `camera`'s rotation now (and keeps its rect in view, see above).
    void face(const Camera& camera);

  protected:
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

  private:
    void face_main_camera();
    void stop();
    void keep_in_view(const Camera& camera);
    World::SystemId system_ = 0;
    bool has_rest_ = false;
    Vec3 rest_{0, 0, 0};  // the node's own local position, where it stands unmoved
};

}  // namespace engine
