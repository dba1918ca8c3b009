#pragma once
// Widgets that take presses: buttons and toggles (with toggle groups).
//
// A selectable is interactable when its own switch is on and every canvas group above
// allows it. While pressed it shows its pressed look: the node scaled by `pressed_scale`
// and its target graphic tinted `pressed_color`; when not interactable the target graphic
// is tinted `disabled_color`.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer.h"

namespace engine {

class Selectable : public Component, public PointerHandler {
  public:
    bool interactable = true;
    // The graphic tinted by the states (path like Canvas::camera_path; "" = this node's).
    std::string target_graphic_path;
    float pressed_scale = 0.94f;
    Color pressed_color{0.85f, 0.85f, 0.85f, 1};
    Color disabled_color{0.75f, 0.75f, 0.75f, 0.6f};

    bool is_interactable() const;
    bool is_pressed() const { return pressed_; }
    Graphic* target_graphic() const;

    bool wants_press() const override { return true; }
    void on_pointer_down(const PointerEvent&) override;
    void on_pointer_up(const PointerEvent&) override;

  protected:
    void on_update() override;
    void on_disable() override;

  private:
    void release_look();
    bool pressed_ = false;
    Vec3 scale_before_press_{1, 1, 1};
};

class Button : public Selectable {
  public:
    using Listener = std::function<void()>;
    // The id text the owning form routes this button's clicks by ("NEXT", "SETTING").
    std::string click_id;

    void add_listener(Listener l) { listeners_.push_back(std::move(l)); }
    void remove_all_listeners() { listeners_.clear(); }
    size_t listener_count() const { return listeners_.size(); }
    // Calls every listener now, in the order added, as a tap does (interactable or not).
    void click();

    void on_pointer_click(const PointerEvent&) override;

  private:
    std::vector<Listener> listeners_;
};

class ToggleGroup;

class Toggle : public Selectable {
  public:
    using Listener = std::function<void(bool is_on)>;
    // The check mark: shown (alpha 1) while on, hidden (alpha 0) while off. Path as above.
    std::string graphic_path;
    std::string group_path;  // the node with the ToggleGroup, "" for none

    bool is_on() const { return is_on_; }
    // Changes the state; listeners run only when it changes and `notify` is set.
    void set_is_on(bool on, bool notify = true);
    void add_listener(Listener l) { listeners_.push_back(std::move(l)); }
    void remove_all_listeners() { listeners_.clear(); }
    void set_group(ToggleGroup* group);
    ToggleGroup* group() const;
    Graphic* graphic() const;

    void on_pointer_click(const PointerEvent&) override;

  protected:
    void on_created() override;
    void on_destroy() override;

  private:
    void show_graphic() const;
    bool is_on_ = false;
    NodeRef group_node_;
    std::vector<Listener> listeners_;
};

// At most one toggle of the group is on. Without `allow_switch_off`, tapping the toggle that
// is on leaves it on.
class ToggleGroup : public Component {
  public:
    bool allow_switch_off = false;

    void register_toggle(Toggle* t);
    void unregister_toggle(Toggle* t);
    // A toggle turned on: every other one goes off.
    void notify_on(Toggle* t);
    bool any_on() const;
    const std::vector<Toggle*>& toggles() const { return toggles_; }

  private:
    std::vector<Toggle*> toggles_;
};

}  // namespace engine
