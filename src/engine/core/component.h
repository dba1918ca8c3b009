#pragma once
// Components: behaviour attached to a node. The world calls the hooks, in this order of
// life: created, enabled (each activation), start (once, before the first fixed update or
// update), fixed update, update, late update, disabled, destroyed. Physics adds
// collision-enter, trigger-stay and trigger-exit, delivered after each fixed step.
#include <cstddef>
#include <memory>
#include <utility>

namespace engine {

class Node;
class World;
class Collider;
struct Collision;

class Component {
  public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    Node& node() const { return *node_; }
    // Null before the component is attached (constructors, field setters of templates).
    Node* node_or_null() const { return node_; }
    World& world() const;

    // The component's own switch; hooks run only while it and its node are active.
    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    // Enabled, node active in the hierarchy, and not destroyed.
    bool is_active_and_enabled() const;
    bool is_destroyed() const { return destroyed_; }
    // A weak token that expires when the component is destroyed (its destroyed hook runs),
    // however that comes about: its node destroyed, the component removed, the world torn
    // down. Callbacks handed to objects that may outlive the component check it (see
    // while_alive). Main thread only.
    std::weak_ptr<const void> lifetime() const;

    // Removes this component from its node: disabled and destroyed hooks run now, the memory
    // goes at the end of the frame, so callers in the middle of a frame stay safe.
    void destroy();

    // Physics notifications (see engine/physics). Delivered on the main thread after a step.
    virtual void on_collision_enter(const Collision&) {}
    virtual void on_trigger_stay(Collider& /*other*/) {}
    virtual void on_trigger_exit(Collider& /*other*/) {}

  protected:
    virtual void on_created() {}
    virtual void on_enable() {}
    virtual void on_start() {}
    // The base per-frame hooks do nothing and tell the world so: a component whose type
    // does not override one is never called for it again (the frame walks only the
    // components that do something there). An override never calls them.
    virtual void on_fixed_update();
    virtual void on_update();
    virtual void on_late_update();
    virtual void on_disable() {}
    virtual void on_destroy() {}

    // For a component whose fixed, update and late-update hooks only feed what is drawn
    // (particles, trails, a camera's chase): the world skips those hooks while it is not
    // drawn (World::drawn()). Its other hooks run as usual. Called in the constructor.
    void set_draw_only() { draw_only_ = true; }

  private:
    friend class Node;
    friend class World;
    void end_lifetime();
    Node* node_ = nullptr;
    mutable std::shared_ptr<const void> lifetime_;  // made at the first lifetime() call
    size_t hook_slots_[3] = {0, 0, 0};              // indexes in the world's hook lists
    bool enabled_ = true;
    bool created_ = false;  // the created hook ran
    bool started_ = false;
    bool live_ = false;  // enabled hook ran and disabled not since
    bool destroyed_ = false;
    bool draw_only_ = false;
};

// `fn` bound to `owner`: the result calls `fn` with its arguments while the owner lives and
// does nothing once it is destroyed. For callbacks that capture a component (its `this`)
// and are stored by something that may outlive it.
template <class F>
auto while_alive(const Component& owner, F fn) {
    return [life = owner.lifetime(), fn = std::move(fn)](auto&&... args) {
        if (!life.expired()) fn(std::forward<decltype(args)>(args)...);
    };
}

}  // namespace engine
