/*
 * Turns a finger's position, held keys or gamepad axes into one pair of values and writes it to
 * the input under this joystick's axis names. The pointer handlers only change axes_ and the
 * handle; poll then publishes, after replacing axes_ from keys or pad when nothing is held.
 * Switching off does not wait for poll but publishes zeros at once. The base's home position is
 * remembered before a floating press first moves it, so that a release can put it back.
 */
#include "engine/ui/joystick.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine {

// The path is resolved anew on each call and may lead nowhere, so callers check for null.
RectTransform* Joystick::base() const {
    Node* n = resolve_node_path(node(), base_path);
    return n ? rect_of(*n) : nullptr;
}

RectTransform* Joystick::handle() const {
    Node* n = resolve_node_path(node(), handle_path);
    return n ? rect_of(*n) : nullptr;
}

// Paths without a node or a graphic are dropped, so the result can be shorter than highlight_paths
// and its indices need not match.
std::vector<Graphic*> Joystick::highlights() const {
    std::vector<Graphic*> out;
    for (const std::string& p : highlight_paths)
        if (Node* n = resolve_node_path(node(), p))
            if (Graphic* g = n->get_component<Graphic>()) out.push_back(g);
    return out;
}

Vec3 Joystick::base_world_position() const {
    RectTransform* b = base();
    if (!b) return node().position();
    b->apply_chain();
    return b->node().transform_point({b->rect().center().x, b->rect().center().y, 0});
}

void Joystick::on_enable() {
    if (UiSystem* ui = world().service<UiSystem>()) {
        ui->add_joystick(this);
        system_attached_ = true;
    }
}

void Joystick::on_disable() {
    // Switched off with its node: nothing may keep steering.
    held_ = false;
    axes_ = {0, 0};
    // Forced, because published_ may already be 0 while another feeder has since set the axes.
    // axes_ must be cleared first, as publish sends it while enabled_ is true.
    publish(world().input(), true);
    // The flag is set only after a successful add_joystick. Once detach_from_system has cleared
    // it, neither this nor on_destroy calls back into the UI system.
    if (system_attached_)
        if (UiSystem* ui = world().service<UiSystem>()) ui->remove_joystick(this);
    system_attached_ = false;
}

void Joystick::on_destroy() {
    if (system_attached_)
        if (UiSystem* ui = world().service<UiSystem>()) ui->remove_joystick(this);
    system_attached_ = false;
}

void Joystick::enable_joystick() {
    enabled_ = true;
    held_ = false;
    axes_ = {0, 0};
    if (RectTransform* b = base()) b->node().set_active(true);
    recompute_placement();
    set_handle({0, 0});
    if (Graphic* g = node().get_component<Graphic>()) g->raycast_target = true;
}

void Joystick::disable_joystick() {
    enabled_ = false;
    held_ = false;
    axes_ = {0, 0};
    set_handle({0, 0});
    // enabled_ is already false here, which alone makes publish send zeros; the force writes them
    // even if they were the last values sent.
    publish(world().input(), true);
    if (RectTransform* b = base()) b->node().set_active(false);
    // The hidden zone must not swallow taps meant for what lies under it.
    if (Graphic* g = node().get_component<Graphic>()) g->raycast_target = false;
}

void Joystick::remember_home() {
    RectTransform* b = base();
    // Recorded once only: a later call could find the base where a floating press left it and take
    // that for its home.
    if (!b || home_known_) return;
    home_ = b->anchored_position();
    home_known_ = true;
}

void Joystick::recompute_placement() {
    RectTransform* b = base();
    if (!b) return;
    remember_home();
    b->set_anchored_position(home_);
    b->apply_chain();
    for (Node* c : b->node().children())
        if (RectTransform* r = rect_of(*c)) r->apply();
}

// The highlights are lit from axes_, not from offset, so callers must set axes_ before calling
// this.
void Joystick::set_handle(Vec2 offset) {
    if (RectTransform* h = handle()) {
        h->set_anchored_position(offset);
        h->apply();
    }
    show_highlights();
}

void Joystick::show_highlights() {
    if (!world().drawn()) return;  // they only light pictures
    RectTransform* b = base();
    for (Graphic* g : highlights()) {
        Vec2 dir{0, 0};
        if (b) {
            const Vec3 p = g->node().position();
            const Vec2 local = b->world_to_local(p) - b->rect().center();
            if (glm::length(local) > 1e-3f) dir = glm::normalize(local);
        }
        // The dot product tells how far the axes point the highlight's way. With axes (0.5, 0) a
        // highlight on the right gets lit 0.5 and, at a minimum of 0.25, alpha 0.625; one on the
        // left is clamped to the minimum.
        const float lit = std::clamp(glm::dot(dir, axes_), 0.0f, 1.0f);
        g->set_alpha_multiplier(highlight_min_alpha + (1 - highlight_min_alpha) * lit);
    }
}

void Joystick::follow(const PointerEvent& e) {
    RectTransform* b = base();
    if (!b || !e.camera) return;
    // The ray is taken into the base's local space and cut with its z = 0 plane, so a tilted or
    // scaled canvas works too. The w of 0 keeps translation out of the direction. A ray parallel
    // to the plane leaves handle and axes as they were.
    const CameraRay ray = e.camera->screen_point_to_ray(e.position);
    const Mat4 inv = glm::inverse(b->node().world_matrix());
    const Vec3 o = inv * Vec4(ray.origin, 1), d = inv * Vec4(ray.direction, 0);
    if (std::abs(d.z) < 1e-9f) return;
    const float t = -o.z / d.z;
    Vec2 offset = Vec2{o.x + d.x * t, o.y + d.y * t} - b->rect().center();
    const float r = std::max(1e-3f, radius);
    const float len = glm::length(offset);
    if (len > r) offset *= r / len;
    const float m = std::min(1.0f, len / r);
    Vec2 axes{0, 0};
    if (m > dead_zone && len > 0) {
        // Rescaled so that the value grows from 0 at the dead zone's edge instead of jumping. With
        // radius 110 and dead zone 0.1, an offset of 55 gives m 0.5 and (0.5 - 0.1) / 0.9, about
        // 0.44.
        const float scaled = (m - dead_zone) / std::max(1e-3f, 1 - dead_zone);
        axes = offset / glm::length(offset) * scaled;
    }
    axes_ = glm::clamp(axes, Vec2(-1), Vec2(1));
    set_handle(offset);
}

void Joystick::on_pointer_down(const PointerEvent& e) {
    if (!enabled_) return;
    held_ = true;
    remember_home();
    if (floating && e.camera)
        if (RectTransform* b = base()) {
            // Move the base under the finger, in its parent's units.
            RectTransform* parent = b->parent_rect();
            const CameraRay ray = e.camera->screen_point_to_ray(e.position);
            const Node& pn = parent ? parent->node() : b->node();
            const Mat4 inv = glm::inverse(pn.world_matrix());
            const Vec3 o = inv * Vec4(ray.origin, 1), d = inv * Vec4(ray.direction, 0);
            if (std::abs(d.z) > 1e-9f) {
                const float t = -o.z / d.z;
                const Vec2 local{o.x + d.x * t, o.y + d.y * t};
                // Applied first so that local_position matches the current anchored position. Only
                // the difference to the press is added, so the anchors need not be known: local
                // (100, 50), press (130, 40) and anchored (20, 0) give (50, -10).
                b->apply();
                const Vec3 lp = b->node().local_position();
                b->set_anchored_position(b->anchored_position() + local - Vec2{lp.x, lp.y});
                b->apply();
            }
        }
    follow(e);
}

void Joystick::on_drag(const PointerEvent& e) {
    if (enabled_ && held_) follow(e);
}

// The zeros are not published here; the next poll sends them, or the keys or pad if those are in
// use by then.
void Joystick::on_pointer_up(const PointerEvent&) {
    held_ = false;
    axes_ = {0, 0};
    set_handle({0, 0});
    if (floating) recompute_placement();
}

void Joystick::publish(Input& input, bool force) {
    // The comparison is with the last value sent from here, not with what the input now holds.
    const Vec2 v = enabled_ ? axes_ : Vec2{0, 0};
    // Only changes are written, so a still joystick leaves the axes to other feeders (an
    // autopilot, a replay) that set them after it.
    if (v == published_ && !force) return;
    input.apply(InputEvent::set_axis(horizontal_axis(), v.x));
    input.apply(InputEvent::set_axis(vertical_axis(), v.y));
    published_ = v;
}

void Joystick::poll(Input& input) {
    // Not forced, so a switched-off joystick writes its zeros at most once and then leaves the
    // axes alone.
    if (!enabled_ || !is_active_and_enabled()) {
        axes_ = {0, 0};
        publish(input);
        return;
    }
    if (!held_) {
        Vec2 keys{0, 0};
        if (input.key_held(Key::Left) || input.key_held(Key::A)) keys.x -= 1;
        if (input.key_held(Key::Right) || input.key_held(Key::D)) keys.x += 1;
        if (input.key_held(Key::Down) || input.key_held(Key::S)) keys.y -= 1;
        if (input.key_held(Key::Up) || input.key_held(Key::W)) keys.y += 1;
        const Vec2 pad{input.axis("Horizontal"), input.axis("Vertical")};
        // Keys win over the pad. Opposite keys cancel to 0, and with no other direction held the
        // pad is read instead.
        Vec2 v = keys != Vec2{0, 0} ? keys : pad;
        if (glm::length(v) < dead_zone) v = {0, 0};
        axes_ = glm::clamp(v, Vec2(-1), Vec2(1));
        set_handle(axes_ * radius);
    }
    publish(input);
}

}  // namespace engine
