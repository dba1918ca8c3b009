#pragma once
// Scroll views: a content rect dragged inside a viewport rect, clamped so the content never
// leaves a gap at an edge, with optional inertia after the release.
#include <string>

#include "engine/ui/pointer.h"
#include "engine/ui/ui_system.h"

namespace engine {

class RectTransform;

class ScrollRect : public Component, public PointerHandler, public LayoutController {
  public:
    std::string content_path;   // the moving rect (path like Canvas::camera_path)
    std::string viewport_path;  // the visible window; "" = this node
    bool horizontal = true;
    bool vertical = true;
    bool inertia = true;
    float deceleration_rate = 0.135f;  // velocity kept per second, 0..1

    RectTransform* content() const;
    RectTransform* viewport() const;
    // 0..1 along each axis: x 0 = left edge shown, y 1 = top edge shown.
    Vec2 normalized_position();
    void set_normalized_position(Vec2 p);
    // Moves the content by `delta` canvas units (clamped).
    void scroll_by(Vec2 delta);
    Vec2 velocity() const { return velocity_; }

    bool wants_drag() const override { return true; }
    void on_begin_drag(const PointerEvent&) override;
    void on_drag(const PointerEvent& e) override;
    void on_end_drag(const PointerEvent&) override;
    void layout_node() override;

  protected:
    void on_update() override;

  private:
    // Content bounds relative to the viewport's rect, in the viewport's units.
    bool bounds(UiRect& content, UiRect& view);
    Vec2 clamp_offset(Vec2 delta);
    bool dragging_ = false;
    Vec2 velocity_{0, 0};  // canvas units per second
};

}  // namespace engine
