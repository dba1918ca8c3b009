/*
 * Implements the scene tree: nodes own their child nodes and components, and report structural
 * changes to the world. World transforms are worked out on demand and cached, and a change clears
 * the caches below it. Destruction runs in stages: hooks first, then removal from the owning list,
 * with the objects handed to the world because their own code may still be on the call stack.
 * Hooks can re-enter these methods, so flags such as destroyed_ are set before a hook is called.
 */
#include "engine/core/node.h"

#include <algorithm>

#include "engine/core/world.h"

namespace engine {

// Component -------------------------------------------------------------------------------

World& Component::world() const {
    // Needs an attached component, as node_ is followed without a check.
    return node_->world();
}

void Component::set_enabled(bool enabled) {
    if (!node_) {  // not attached yet (templates set "enabled" before attaching)
        enabled_ = enabled;
        return;
    }
    if (enabled_ == enabled || destroyed_) return;
    enabled_ = enabled;
    // Before attachment there is no world to tell; attach() reports the state later.
    node_->world().structure_changed();
    node_->world().component_state_changed(*this);
}

bool Component::is_active_and_enabled() const {
    return enabled_ && !destroyed_ && node_ && node_->active_in_hierarchy();
}

// Gives callbacks a way to notice that the component has ended. The token is made on first request
// and held here alone, so end_lifetime() makes the weak pointers handed out expire. After that an
// empty one is returned, which counts as expired too.
std::weak_ptr<const void> Component::lifetime() const {
    if (destroyed_) return {};
    if (!lifetime_) lifetime_ = std::make_shared<char>(0);
    return lifetime_;
}

void Component::end_lifetime() {
    destroyed_ = true;
    // A destroyed component may stay in the node's list for a while, so cached matches are dropped
    // now and not just on removal.
    if (node_) node_->components_changed();
    lifetime_.reset();
}

// This base body runs when a class does not override the hook. It then asks the world to drop the
// hook for this component, sparing further empty calls; the two hooks below do the same.
void Component::on_fixed_update() {
    world().drop_hook(*this, World::kFixedUpdateHook);
}

void Component::on_update() {
    world().drop_hook(*this, World::kUpdateHook);
}

void Component::on_late_update() {
    world().drop_hook(*this, World::kLateUpdateHook);
}

void Component::destroy() {
    if (destroyed_ || !node_) return;
    node_->remove_component(*this);
}

// Node ------------------------------------------------------------------------------------

Node::Node(World& world, std::string name)
    : world_(world), id_(world.next_node_id()), name_(std::move(name)) {}

Node::~Node() = default;

// The root's scene_ counts for the whole tree; set_parent clears the field when a root moves under
// a parent.
const std::string& Node::scene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    return n->scene_;
}

Node* Node::child(size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

// A snapshot, so the caller can change the tree while looping over it. The pointers do not keep
// the nodes alive.
std::vector<Node*> Node::children() const {
    std::vector<Node*> out;
    out.reserve(children_.size());
    for (auto& c : children_) out.push_back(c.get());
    return out;
}

size_t Node::sibling_index() const {
    const auto& list = parent_ ? parent_->children_ : world_.roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return i;
    // Also the answer for a node that is in no list, such as one already destroyed and removed.
    return 0;
}

void Node::set_sibling_index(size_t index) {
    auto& list = parent_ ? parent_->children_ : world_.roots_;
    auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
    if (it == list.end()) return;
    // The copied shared_ptr keeps the node alive between erase and insert.
    auto self = *it;
    list.erase(it);
    // The index counts positions after the node was taken out: moving A to 1 in A, B, C gives B,
    // A, C. Too large an index means the end.
    index = std::min(index, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), self);
    world_.structure_changed();
}

Node* Node::find_child(std::string_view name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

// Walks down one name at a time from this node. Empty parts are skipped, so "a//b" equals "a/b",
// and an empty path gives the node itself.
Node* Node::find(std::string_view path) const {
    const Node* n = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty()) {
            n = n->find_child(part);
            if (!n) return nullptr;
        }
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Node*>(n);
}

bool Node::is_descendant_of(const Node& other) const {
    for (const Node* n = parent_; n; n = n->parent_)
        if (n == &other) return true;
    return false;
}

Node* Node::root() {
    Node* n = this;
    while (n->parent_) n = n->parent_;
    return n;
}

void Node::set_parent(Node* parent, bool keep_world) {
    // A node placed under itself or its own descendant would form a loop, and the walks up to the
    // root would not end.
    if (parent == parent_ || parent == this || (parent && parent->is_descendant_of(*this))) return;
    if (destroyed_ || (parent && parent->destroyed_)) return;
    // Taken before the move, while the old parent still defines them. Reading the rotation also
    // marks this node as read, so transform_changed() below does clear the caches.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossy_scale();

    auto& from = parent_ ? parent_->children_ : world_.roots_;
    auto it = std::find_if(from.begin(), from.end(), [this](auto& p) { return p.get() == this; });
    // Holds a reference, as erasing the list entry could otherwise free the node in the middle of
    // the move.
    std::shared_ptr<Node> self = it != from.end() ? *it : shared_from_this();
    if (it != from.end()) from.erase(it);
    if (!parent_ && parent) scene_.clear();
    parent_ = parent;
    (parent ? parent->children_ : world_.roots_).push_back(self);
    world_.structure_changed();

    if (keep_world) {
        set_position(wp);
        set_rotation(wr);
        // World scale 6 under a parent of scale 2 gives local scale 3. A zero parent axis gives 0
        // in place of a division by zero.
        const Vec3 ps = parent ? parent->lossy_scale() : Vec3(1);
        local_scale_ = Vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0,
                            ps.z != 0 ? ws.z / ps.z : 0);
    }
    // Needed without keep_world too: the local values stay, but the new parent changes the world
    // transform.
    transform_changed();
    update_active_in_hierarchy();
}

void Node::set_active(bool active) {
    if (active_self_ == active || destroyed_) return;
    active_self_ = active;
    update_active_in_hierarchy();
}

// A node is active when its own flag is set and its parent is active, so the parent's result must
// be stored before the children compute theirs.
void Node::update_active_in_hierarchy() {
    const bool now = !destroyed_ && active_self_ && (!parent_ || parent_->active_in_hierarchy_);
    const bool changed = now != active_in_hierarchy_;
    active_in_hierarchy_ = now;
    if (changed) world_.structure_changed();
    // Loops by index, because an iterator would become invalid if a hook made the vector grow.
    if (changed)
        for (size_t i = 0; i < components_.size(); ++i)
            world_.component_state_changed(*components_[i]);
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->update_active_in_hierarchy();
}

void Node::set_layer_recursive(int layer) {
    layer_ = layer;
    for (auto& c : children_) c->set_layer_recursive(layer);
}

void Node::destroy() {
    if (destroyed_) return;
    // Hooks run while the node still hangs in the tree, so they can reach its parent and world.
    // The list search comes after them, as a hook may change the sibling list.
    destroy_subtree_hooks();
    auto& from = parent_ ? parent_->children_ : world_.roots_;
    auto it = std::find_if(from.begin(), from.end(), [this](auto& p) { return p.get() == this; });
    if (it != from.end()) {
        world_.bury(*it);
        from.erase(it);
    }
}

void Node::destroy_subtree_hooks() {
    // Disabled hooks first (the whole subtree goes inactive), then destroyed hooks.
    destroyed_ = true;
    // Remembered so that components of a node that was already inactive are not reported again.
    const bool was_active = active_in_hierarchy_;
    active_in_hierarchy_ = false;
    if (was_active)
        for (size_t i = 0; i < components_.size(); ++i)
            world_.component_state_changed(*components_[i]);
    // Children finish before this node's components end. For P with child C: P is reported
    // inactive, C is reported inactive and ended, then P's components are ended.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->destroy_subtree_hooks();
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        // A hook that ran earlier may have ended this component already.
        if (c.destroyed_) continue;
        c.end_lifetime();
        // on_destroy pairs with on_created: a component whose creation is still pending gets
        // neither.
        if (c.created_) c.on_destroy();
        world_.routines().stop_all(&c);
        world_.unregister_component(c);
    }
    world_.routines().stop_all(this);
}

void Node::remove_component(Component& c) {
    // Disabling comes first, while lifetime() is still valid. live_ is cleared before the call, so
    // removing the component again from inside on_disable does not repeat it.
    if (c.live_) {
        c.live_ = false;
        c.on_disable();
    }
    c.end_lifetime();
    if (c.created_) c.on_destroy();
    world_.routines().stop_all(&c);
    world_.unregister_component(c);
    auto it = std::find_if(components_.begin(), components_.end(),
                           [&](auto& p) { return p.get() == &c; });
    if (it != components_.end()) {
        // Parked and not freed, since destroy() may have been called from one of the component's
        // own methods, which still has to return.
        world_.dead_components_.push_back(std::move(*it));
        components_.erase(it);
        // Repeated after end_lifetime(), as on_destroy ran with the component still in the list
        // and matches_ may have been filled again.
        components_changed();
    }
}

void Node::components_changed() {
    matches_.clear();
    world_.structure_changed();
}

// Takes ownership. The returned reference survives growth of components_, because the vector moves
// the unique_ptrs and not the components.
Component& Node::attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.node_ = this;
    components_.push_back(std::move(component));
    components_changed();
    world_.register_component(c);
    // On a destroyed node the component ends at once without on_created, yet stays stored so that
    // the returned reference is valid.
    if (destroyed_) {
        c.end_lifetime();
        world_.unregister_component(c);
        return c;
    }
    if (world_.batch_depth_ > 0) {
        // During a batch on_created is put off, and the component waits in the queue.
        world_.batch_.push_back(&c);
    } else {
        // Set before the hook, so a component that destroys itself inside on_created still gets
        // on_destroy.
        c.created_ = true;
        c.on_created();
        world_.component_state_changed(c);
    }
    return c;
}

// Transform -------------------------------------------------------------------------------

Mat4 Node::local_matrix() const {
    // Builds translation * rotation * scale, so a point is scaled first and moved last.
    Mat4 m = glm::translate(Mat4(1.0f), local_position_);
    m *= glm::mat4_cast(local_rotation_);
    m = glm::scale(m, local_scale_);
    return m;
}

// Relies on one rule: when a node is marked as read, its ancestors are too. An unread node thus
// has no read descendants, and the walk can stop there. Three moves with no read in between raise
// the version once, which keeps repeated moves of a large subtree cheap.
void Node::transform_changed() {
    if (!transform_read_) return;
    transform_read_ = false;
    world_matrix_known_ = world_rotation_known_ = false;
    ++transform_version_;
    for (auto& child : children_) child->transform_changed();
}

void Node::transform_read() const {
    // Stops at the first marked node, as the ones above it are marked already.
    for (const Node* n = this; n && !n->transform_read_; n = n->parent_) n->transform_read_ = true;
}

uint64_t Node::transform_version() const {
    // Asking for the version counts as a read; without the mark the next move would return early
    // and leave the number unchanged.
    transform_read();
    return transform_version_;
}

// A destroyed node has left its parent's children, so its parent's moves no longer reach
// it: it computes its transform afresh each time, as it did in the tree.
Mat4 Node::world_matrix() const {
    if (!world_matrix_known_ || destroyed_) {
        world_matrix_ = parent_ ? parent_->world_matrix() * local_matrix() : local_matrix();
        world_matrix_known_ = true;
        transform_read_ = true;  // the parent's read marked the chain above
    }
    return world_matrix_;
}

Vec3 Node::position() const {
    // A node's own rotation and scale do not move its origin, so the parent's matrix is enough.
    return parent_ ? Vec3(parent_->world_matrix() * Vec4(local_position_, 1.0f)) : local_position_;
}

Quat Node::rotation() const {
    if (!world_rotation_known_ || destroyed_) {
        // Multiplies rotations alone, so scale in the chain cannot distort the result.
        world_rotation_ = parent_ ? parent_->rotation() * local_rotation_ : local_rotation_;
        world_rotation_known_ = true;
        transform_read_ = true;
    }
    return world_rotation_;
}

// Multiplies per axis and ignores rotation, so it is approximate when a rotated node sits under
// uneven scale.
Vec3 Node::lossy_scale() const {
    return parent_ ? parent_->lossy_scale() * local_scale_ : local_scale_;
}

void Node::set_position(const Vec3& p) {
    // Brings the world point into the parent's space. The parent's matrix must be invertible,
    // which a zero scale above would prevent.
    local_position_ = parent_ ? Vec3(glm::inverse(parent_->world_matrix()) * Vec4(p, 1.0f)) : p;
    transform_changed();
}

void Node::set_rotation(const Quat& q) {
    // Normalising keeps rounding errors from building up over repeated turns.
    local_rotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    transform_changed();
}

Vec3 Node::transform_point(const Vec3& local) const {
    return Vec3(world_matrix() * Vec4(local, 1.0f));
}

Vec3 Node::inverse_transform_point(const Vec3& world) const {
    // w = 1 makes the translation count, as for a point and not a direction.
    return Vec3(glm::inverse(world_matrix()) * Vec4(world, 1.0f));
}

void Node::look_at(const Vec3& target, const Vec3& up) {
    const Vec3 dir = target - position();
    // With the target at the node itself there is no direction, and normalising a zero vector
    // would give NaN; the rotation is kept.
    if (glm::length(dir) < 1e-6f) return;
    // quatLookAtLH builds a rotation whose +Z axis points along dir: our forward.
    set_rotation(glm::quatLookAtLH(glm::normalize(dir), up));
}

}  // namespace engine
