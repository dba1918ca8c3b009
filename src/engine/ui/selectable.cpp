/*
 * Turns pointer events into a widget's pressed look, a button's clicks and the on/off state of
 * toggles, which a group can keep exclusive. The scale is set at press and put back at release,
 * while the tint is chosen again at each update. A toggle turned on tells its group, which turns
 * the others off through the same set_is_on. A toggle holds its group's node weakly and the group
 * holds raw toggle pointers, so a toggle unregisters when it is destroyed.
 */
#include "engine/ui/selectable.h"

#include <algorithm>

#include "engine/ui/canvas.h"

namespace engine {

bool Selectable::is_interactable() const {
    return interactable && is_active_and_enabled() && CanvasGroup::interactable_of(node());
}

Graphic* Selectable::target_graphic() const {
    Node* n =
        target_graphic_path.empty() ? &node() : resolve_node_path(node(), target_graphic_path);
    return n ? n->get_component<Graphic>() : nullptr;
}

void Selectable::on_pointer_down(const PointerEvent&) {
    if (!is_interactable() || pressed_) return;
    pressed_ = true;
    // Saved so that release_look can put it back: with 0.94, a node at scale 2 shows at 1.88 and
    // returns to 2. The pressed_ test above keeps a second press from saving the shrunk scale.
    scale_before_press_ = node().local_scale();
    node().set_local_scale(scale_before_press_ * pressed_scale);
}

void Selectable::on_pointer_up(const PointerEvent&) {
    release_look();
}

void Selectable::release_look() {
    if (!pressed_) return;
    pressed_ = false;
    node().set_local_scale(scale_before_press_);
}

void Selectable::on_update() {
    // Asked once: it walks every canvas group above, and releasing the look changes nothing
    // it depends on.
    const bool on = is_interactable();
    if (pressed_ && !on) release_look();
    if (Graphic* g = target_graphic())
        g->set_state_tint(!on ? disabled_color : pressed_ ? pressed_color : Color::white());
}

void Selectable::on_disable() {
    release_look();
    if (Graphic* g = target_graphic()) g->set_state_tint(Color::white());
}

void Button::click() {
    const auto copy = listeners_;  // a listener may add or remove listeners
    for (const auto& l : copy)
        if (l) l();
}

void Button::on_pointer_click(const PointerEvent&) {
    if (is_interactable()) click();
}

Graphic* Toggle::graphic() const {
    Node* n = graphic_path.empty() ? nullptr : resolve_node_path(node(), graphic_path);
    return n ? n->get_component<Graphic>() : nullptr;
}

void Toggle::show_graphic() const {
    if (Graphic* g = graphic()) g->set_alpha_multiplier(is_on_ ? 1.0f : 0.0f);
}

ToggleGroup* Toggle::group() const {
    auto n = group_node_.lock();
    return n && !n->is_destroyed() ? n->get_component<ToggleGroup>() : nullptr;
}

void Toggle::set_group(ToggleGroup* g) {
    if (ToggleGroup* old = group()) old->unregister_toggle(this);
    group_node_ = g ? g->node().ref() : NodeRef{};
    if (g) {
        // Must come before notify_on: a toggle asked to go off looks through the group's list for
        // another one that is on, and would refuse if this one were missing.
        g->register_toggle(this);
        if (is_on_) g->notify_on(this);
    }
}

void Toggle::on_created() {
    Selectable::on_created();
    if (!group_path.empty())
        if (Node* n = resolve_node_path(node(), group_path))
            if (auto* g = n->get_component<ToggleGroup>()) set_group(g);
    show_graphic();
}

void Toggle::on_destroy() {
    if (ToggleGroup* g = group()) g->unregister_toggle(this);
}

void Toggle::set_is_on(bool on, bool notify) {
    if (ToggleGroup* g = group(); g && !on && is_on_ && !g->allow_switch_off) {
        // The last toggle on in a group that must keep one stays on when tapped.
        bool other_on = false;
        for (Toggle* t : g->toggles()) other_on = other_on || (t != this && t->is_on());
        if (!other_on) return;
    }
    if (on == is_on_) {
        show_graphic();
        return;
    }
    // Set before notify_on, so that the toggles being turned off find this one on and pass the
    // check above.
    is_on_ = on;
    show_graphic();
    if (on)
        if (ToggleGroup* g = group()) g->notify_on(this);
    if (!notify) return;
    const auto copy = listeners_;
    for (const auto& l : copy)
        if (l) l(on);
}

void Toggle::on_pointer_click(const PointerEvent&) {
    if (is_interactable()) set_is_on(!is_on_);
}

void ToggleGroup::register_toggle(Toggle* t) {
    if (std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) toggles_.push_back(t);
}

void ToggleGroup::unregister_toggle(Toggle* t) {
    std::erase(toggles_, t);
}

void ToggleGroup::notify_on(Toggle* on) {
    // Turning a toggle off runs its listeners, which may change the group while this loop walks
    // it.
    const auto copy = toggles_;
    for (Toggle* t : copy)
        if (t != on && t->is_on()) t->set_is_on(false);
}

bool ToggleGroup::any_on() const {
    return std::any_of(toggles_.begin(), toggles_.end(),
                       [](const Toggle* t) { return t->is_on(); });
}

}  // namespace engine
