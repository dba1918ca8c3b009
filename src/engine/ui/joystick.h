#pragma once
// The on-screen joystick: a touch zone (this node's rect, hit through a graphic on it, an
// invisible image will do) with a base and a handle. Pressing in the zone takes the
// pointer; the handle follows it within `radius` of the base's centre (the base first jumps
// to the press when `floating`). The axes are the handle's offset over the radius in -1..1,
// 0 inside the dead zone and rescaled outside it.
//
// The axes are published as the input axes "<name>.Horizontal" and "<name>.Vertical" (a
// joystick named "Steer" feeds "Steer.Horizontal"), so whoever steers reads
// world.input().axis(...) and does not care whether a finger, the keyboard or a gamepad
// moved them. While no finger holds the joystick, the arrow keys / WASD and then the
// input axes "Horizontal" / "Vertical" (a gamepad's left stick) feed the same axes.
//
// A disabled joystick (disable_joystick, or the component or node switched off) hides its
// base, ignores input and publishes 0 on both axes at once. Axes are written only when they
// change, so while the joystick rests another feeder (an autopilot, a replay) may set them.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/input.h"
#include "engine/core/math.h"
#include "engine/ui/pointer.h"

namespace engine {

class RectTransform;
class Graphic;

class Joystick : public Component, public PointerHandler {
  public:
    std::string name = "Joystick";  // the axes' prefix
    std::string base_path;          // path like Canvas::camera_path
    std::string handle_path;        // a child of the base
    // Direction-highlight graphics: each lights up (alpha) as the handle points its way,
    // the way given by its position relative to the base's centre.
    std::vector<std::string> highlight_paths;
    float radius = 110;      // canvas units the handle may move
    float dead_zone = 0.1f;  // fraction of the radius that reads 0
    bool floating = true;
    float highlight_min_alpha = 0.25f;

    // Axes in -1..1 (0 while disabled or released).
    float horizontal() const { return enabled_ ? axes_.x : 0; }
    float vertical() const { return enabled_ ? axes_.y : 0; }
    std::string horizontal_axis() const { return name + ".Horizontal"; }
    std::string vertical_axis() const { return name + ".Vertical"; }

    // Shows the joystick with its handle centred and accepts input.
    void enable_joystick();
    // Drops any press, centres the handle, hides the base and publishes 0 on both axes.
    void disable_joystick();
    bool joystick_enabled() const { return enabled_; }
    // Lays the joystick out again for the current screen and puts the base at its home.
    void recompute_placement();
    // World position of the base's centre.
    Vec3 base_world_position() const;
    std::vector<Graphic*> highlights() const;
    RectTransform* base() const;
    RectTransform* handle() const;

    // Called by the UI system once a frame after pointer events: keyboard and gamepad, and
    // publishing the axes.
    void poll(Input& input);
    void detach_from_system() { system_attached_ = false; }

    bool wants_press() const override { return true; }
    bool wants_drag() const override { return true; }
    void on_pointer_down(const PointerEvent& e) override;
    void on_drag(const PointerEvent& e) override;
    void on_pointer_up(const PointerEvent& e) override;

  protected:
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

  private:
    void remember_home();
    void follow(const PointerEvent& e);
    void set_handle(Vec2 offset);
    // Writes the axes when they changed since the last write (always with `force`).
    void publish(Input& input, bool force = false);
    void show_highlights();
    bool enabled_ = true;
    bool held_ = false;
    bool system_attached_ = false;
    bool home_known_ = false;
    Vec2 home_{0, 0};  // the base's anchored position from the layout
    Vec2 axes_{0, 0};
    Vec2 published_{0, 0};
};

}  // namespace engine
