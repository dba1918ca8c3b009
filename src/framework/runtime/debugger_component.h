#pragma once
// The in-game debugger: a window (debugger_window.h) drawn over the game's frame while
// active_window is on. The settings dialog switches it; it starts off unless the template
// says otherwise. Without a GL window (headless) it does nothing at all, whatever the
// switch says. It draws in Phase::Render after everything else (engine::system_order::kDebugger).
// World service fw::DebuggerComponent while alive.
#include <memory>

#include "engine/core/component.h"
#include "engine/core/world.h"

namespace engine {
class ComponentRegistry;
}

namespace fw {

class DebuggerWindow;

class DebuggerComponent : public engine::Component {
  public:
    DebuggerComponent();
    ~DebuggerComponent() override;

    // Template fields: "active_window" (bool), "window_scale" (float).
    bool active_window = false;
    float window_scale = 1.f;  // 1 = the window's natural size; values <= 0 are taken as 1

    bool get_active_window() const { return active_window; }
    void set_active_window(bool active) { active_window = active; }
    float get_window_scale() const { return window_scale > 0 ? window_scale : 1.f; }
    void set_window_scale(float scale) { window_scale = scale; }

    // Frames in which the window was drawn (0 headless).
    uint64_t drawn_frames() const { return drawn_frames_; }

  protected:
    void on_created() override;
    void on_destroy() override;

  private:
    void render();

    engine::World::SystemId system_ = 0;
    std::unique_ptr<DebuggerWindow> window_;
    bool window_tried_ = false;  // a failed start is not retried every frame
    uint64_t drawn_frames_ = 0;
};

void register_debugger_component(engine::ComponentRegistry& registry);

}  // namespace fw
