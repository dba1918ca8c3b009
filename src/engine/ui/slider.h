#pragma once
// Sliders: a value in min_value..max_value shown by a fill rect (and an optional handle),
// set by code or by dragging along the slider's rect.
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

namespace engine {

enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider : public Selectable, public LayoutController {
  public:
    using Listener = std::function<void(float value)>;
    // A slider neither shrinks when pressed nor greys when it is only a display (a bar).
    Slider() {
        pressed_scale = 1;
        disabled_color = Color::white();
    }
    float min_value = 0;
    float max_value = 1;
    bool whole_numbers = false;  // round values to integers
    SliderDirection direction = SliderDirection::LeftToRight;
    // The fill rect (stretched from the start to the value) and the handle rect (placed at
    // the value); paths like Canvas::camera_path, "" for none.
    std::string fill_rect_path;
    std::string handle_rect_path;

    float value() const { return value_; }
    // Clamps to the range (and rounds with whole_numbers); listeners run when it changed.
    void set_value(float v, bool notify = true);
    // Value as a fraction of the range, 0..1 (0 when the range is empty).
    float normalized_value() const;
    void set_normalized_value(float f) { set_value(min_value + (max_value - min_value) * f); }
    // Sets the range and clamps the value into it (listeners run when it changes).
    void set_range(float min, float max);

    void add_listener(Listener l) { listeners_.push_back(std::move(l)); }
    void remove_all_listeners() { listeners_.clear(); }

    bool wants_drag() const override { return true; }
    void on_pointer_down(const PointerEvent& e) override;
    void on_drag(const PointerEvent& e) override;
    void layout_node() override;

  private:
    float clamp_value(float v) const;
    void set_from_pointer(const PointerEvent& e);
    float value_ = 0;
    std::vector<Listener> listeners_;
};

}  // namespace engine
