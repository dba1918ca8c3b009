#pragma once
// The in-game debugger window switch: whether the window is shown and its scale. The
// window itself is drawn by the renderer's debug overlay, which reads these values each
// frame; this component only keeps them. World service fw::DebuggerComponent while alive.
#include "engine/core/component.h"
#include "engine/core/world.h"
#include "framework/core/self_service.h"

namespace engine {
class ComponentRegistry;
}

namespace fw {

class DebuggerComponent : public engine::Component {
  public:
    // Template fields: "active_window" (bool), "window_scale" (float).
    bool active_window = false;
    float window_scale = 1.f;  // 1 = the window's natural size; values <= 0 are taken as 1

    bool get_active_window() const { return active_window; }
    void set_active_window(bool active) { active_window = active; }
    float get_window_scale() const { return window_scale > 0 ? window_scale : 1.f; }
    void set_window_scale(float scale) { window_scale = scale; }

  protected:
    void on_created() override { publish_service(world(), this); }
    void on_destroy() override { withdraw_service(world(), this); }
};

void register_debugger_component(engine::ComponentRegistry& registry);

}  // namespace fw
