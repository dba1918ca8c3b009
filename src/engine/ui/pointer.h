#pragma once
// Pointer events from engine::Input to UI components. The UI system raycasts the primary
// pointer each frame and calls, on components of the hit node or its nearest ancestor that
// wants them: down and up and click (press handlers) and begin-drag, drag and end-drag
// (drag handlers). A drag starts once the pointer moved `kDragThreshold` pixels; a press
// whose pointer was dragged by another handler (a scroll view under a button) gets no click.
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Camera;

constexpr float kDragThreshold = 8;  // screen pixels

struct PointerEvent {
    Vec2 position{0, 0};        // screen pixels, origin bottom-left
    Vec2 delta{0, 0};           // pixels moved since the last event of this press
    Vec2 press_position{0, 0};  // where the press began
    Camera* camera = nullptr;   // the camera of the canvas that was hit
};

class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    virtual bool wants_press() const { return false; }
    virtual bool wants_drag() const { return false; }
    virtual void on_pointer_down(const PointerEvent&) {}
    virtual void on_pointer_up(const PointerEvent&) {}
    // Up over the same handler that went down, without a drag taken by another handler.
    virtual void on_pointer_click(const PointerEvent&) {}
    virtual void on_begin_drag(const PointerEvent&) {}
    virtual void on_drag(const PointerEvent&) {}
    virtual void on_end_drag(const PointerEvent&) {}
};

// Pointer callbacks for game code that needs no widget (a drag pad, taps on a label).
// Needs a graphic on the node (an invisible image will do) to be hit.
class PointerListener : public Component, public PointerHandler {
  public:
    std::vector<std::function<void(const PointerEvent&)>> down_listeners, up_listeners,
        click_listeners, drag_listeners;

    bool wants_press() const override {
        return !down_listeners.empty() || !up_listeners.empty() || !click_listeners.empty();
    }
    bool wants_drag() const override { return !drag_listeners.empty(); }
    void on_pointer_down(const PointerEvent& e) override { call(down_listeners, e); }
    void on_pointer_up(const PointerEvent& e) override { call(up_listeners, e); }
    void on_pointer_click(const PointerEvent& e) override { call(click_listeners, e); }
    void on_drag(const PointerEvent& e) override { call(drag_listeners, e); }

  private:
    static void call(const std::vector<std::function<void(const PointerEvent&)>>& fs,
                     const PointerEvent& e) {
        const auto copy = fs;  // a callback may change the list
        for (const auto& f : copy)
            if (f) f(e);
    }
};

}  // namespace engine
