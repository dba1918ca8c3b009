#pragma once
// Nodes are the scene objects: a name, a parent, children in order, an own active flag and
// an active-in-hierarchy state, a layer, a local transform and components. The world owns
// root nodes; a node owns its children and components. Hold a NodeRef (weak) to refer to a
// node that may be destroyed; a destroyed node stays in memory until the end of the frame.
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class World;
class Node;
using NodeRef = std::weak_ptr<Node>;

class Node : public std::enable_shared_from_this<Node> {
  public:
    Node(World& world, std::string name);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    World& world() const { return world_; }
    uint64_t id() const { return id_; }
    NodeRef ref() { return weak_from_this(); }

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    // Name of the scene a root node belongs to ("" for none); children report their root's.
    const std::string& scene() const;
    void set_scene(std::string scene) { scene_ = std::move(scene); }

    // Hierarchy ------------------------------------------------------------------------
    Node* parent() const { return parent_; }
    // Moves the node under `parent` (nullptr: a root), last among its children. With
    // keep_world the world transform stays; otherwise the local one does.
    void set_parent(Node* parent, bool keep_world = true);
    size_t child_count() const { return children_.size(); }
    Node* child(size_t index) const;
    std::vector<Node*> children() const;
    size_t sibling_index() const;
    void set_sibling_index(size_t index);
    // The first direct child with this name.
    Node* find_child(std::string_view name) const;
    // A descendant by a path of child names separated by "/" ("Graphics/Wheels").
    Node* find(std::string_view path) const;
    bool is_descendant_of(const Node& other) const;
    Node* root();

    // Activity -------------------------------------------------------------------------
    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool active);
    bool is_destroyed() const { return destroyed_; }
    // Destroys the node and its subtree: disabled and destroyed hooks run now, the node
    // leaves its parent now, the memory goes at the end of the frame.
    void destroy();

    // Layer (index into the world's Layers) --------------------------------------------
    int layer() const { return layer_; }
    void set_layer(int layer) { layer_ = layer; }
    void set_layer_recursive(int layer);

    // Transform ------------------------------------------------------------------------
    const Vec3& local_position() const { return local_position_; }
    const Quat& local_rotation() const { return local_rotation_; }
    const Vec3& local_scale() const { return local_scale_; }
    void set_local_position(const Vec3& p) {
        local_position_ = p;
        transform_changed();
    }
    void set_local_rotation(const Quat& q) {
        local_rotation_ = glm::normalize(q);
        transform_changed();
    }
    void set_local_scale(const Vec3& s) {
        local_scale_ = s;
        transform_changed();
    }
    Vec3 local_euler_angles() const { return euler_from_quat(local_rotation_); }
    void set_local_euler_angles(const Vec3& degrees) {
        local_rotation_ = quat_from_euler(degrees);
        transform_changed();
    }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossy_scale() const;
    void set_position(const Vec3& p);
    void set_rotation(const Quat& q);
    Vec3 euler_angles() const { return euler_from_quat(rotation()); }
    void set_euler_angles(const Vec3& degrees) { set_rotation(quat_from_euler(degrees)); }

    Mat4 local_matrix() const;
    Mat4 world_matrix() const;  // local to world
    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }
    Vec3 transform_point(const Vec3& local) const;
    Vec3 inverse_transform_point(const Vec3& world) const;
    Vec3 transform_direction(const Vec3& local) const { return rotation() * local; }
    Vec3 inverse_transform_direction(const Vec3& world) const {
        return glm::inverse(rotation()) * world;
    }
    // Turns the node so that forward points at `target` with up as close to `up` as possible.
    void look_at(const Vec3& target, const Vec3& up = kUp);
    // Moves whenever the world transform may have changed (the node's own local transform,
    // an ancestor's, or its parent); whoever mirrors the transform elsewhere (a collider)
    // compares it to skip the work while nothing moved.
    uint64_t transform_version() const;

    // Components -----------------------------------------------------------------------
    template <class T, class... Args>
    T& add_component(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    Component& attach(std::unique_ptr<Component> component);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Look-ups by type ask each component once which types it is (a dynamic_cast) and
    // keep the answer, per node and type, until the node's components change; later
    // look-ups cost a short scan of that record. Destroyed components never match.
    template <class T>
    T* get_component() const {
        if (components_.size() > kMaxIndexed) return find_unindexed<T>();
        const uint64_t m = matches<T>();
        return m ? cast_at<T>(static_cast<size_t>(std::countr_zero(m))) : nullptr;
    }
    template <class T>
    std::vector<T*> get_components() const {
        std::vector<T*> out;
        if (components_.size() > kMaxIndexed) {
            for (auto& c : components_)
                if (!c->is_destroyed())
                    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
            return out;
        }
        for (uint64_t m = matches<T>(); m; m &= m - 1)
            out.push_back(cast_at<T>(static_cast<size_t>(std::countr_zero(m))));
        return out;
    }
    // Whether any live component is a T (no list built).
    template <class T>
    bool has_component() const {
        return get_component<T>() != nullptr;
    }
    template <class T>
    T& get_or_add_component() {
        if (T* t = get_component<T>()) return *t;
        return add_component<T>();
    }
    // This node first, then its descendants depth first; inactive ones only on request.
    template <class T>
    T* get_component_in_children(bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy_) return nullptr;
        if (T* t = get_component<T>()) return t;
        for (auto& ch : children_)
            if (T* t = ch->get_component_in_children<T>(include_inactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> get_components_in_children(bool include_inactive = false) const {
        std::vector<T*> out;
        collect_in_children<T>(out, include_inactive);
        return out;
    }
    // This node first, then each parent up to the root.
    template <class T>
    T* get_component_in_parent() const {
        for (const Node* n = this; n; n = n->parent_)
            if (T* t = n->get_component<T>()) return t;
        return nullptr;
    }

  private:
    friend class World;
    friend class Component;
    // A distinct address per type, the key of the look-up record.
    template <class T>
    struct TypeKey {
        static constexpr char id = 0;
    };
    struct TypeMatches {
        const void* type;
        uint64_t components;  // bit i: components_[i] is a live T
    };
    static constexpr size_t kMaxIndexed = 64;  // the bits of a record

    // A node of more components than a record has bits asks each of them every time.
    template <class T>
    T* find_unindexed() const {
        for (auto& c : components_)
            if (!c->is_destroyed())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // Bit i: components_[i] is a live T. Only for nodes of at most kMaxIndexed components.
    template <class T>
    uint64_t matches() const {
        const void* key = &TypeKey<T>::id;
        for (const TypeMatches& m : matches_)
            if (m.type == key) return m.components;
        const uint64_t found = scan<T>();
        matches_.push_back({key, found});
        return found;
    }
    template <class T>
    uint64_t scan() const {
        uint64_t found = 0;
        for (size_t i = 0; i < components_.size(); ++i)
            if (!components_[i]->is_destroyed() && dynamic_cast<T*>(components_[i].get()))
                found |= uint64_t{1} << i;
        return found;
    }
    template <class T>
    T* cast_at(size_t i) const {
        Component* c = components_[i].get();
        // The record says the component is a T: a component type converts statically; an
        // interface beside Component (a second base) still needs the cross cast.
        if constexpr (std::is_base_of_v<Component, T>)
            return static_cast<T*>(c);
        else
            return dynamic_cast<T*>(c);
    }
    void components_changed();

    template <class T>
    void collect_in_children(std::vector<T*>& out, bool include_inactive) const {
        if (!include_inactive && !active_in_hierarchy_) return;
        for (auto* t : get_components<T>()) out.push_back(t);
        for (auto& ch : children_) ch->collect_in_children<T>(out, include_inactive);
    }
    void update_active_in_hierarchy();
    // The world matrix and rotation are kept once computed, until the node's or an
    // ancestor's transform changes. Marks the subtree; a node not read since its last mark
    // has no reader below it either (every read reads its ancestors first), so the walk
    // stops there.
    void transform_changed();
    void transform_read() const;
    void destroy_subtree_hooks();
    void remove_component(Component& c);

    World& world_;
    uint64_t id_;
    std::string name_;
    std::string scene_;
    Node* parent_ = nullptr;
    std::vector<std::shared_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    mutable std::vector<TypeMatches> matches_;  // the look-ups by type, see matches()
    bool active_self_ = true;
    bool active_in_hierarchy_ = true;
    bool destroyed_ = false;
    int layer_ = 0;
    Vec3 local_position_{0, 0, 0};
    Quat local_rotation_{1, 0, 0, 0};
    Vec3 local_scale_{1, 1, 1};
    mutable Mat4 world_matrix_{1.0f};
    mutable Quat world_rotation_{1, 0, 0, 0};
    mutable bool world_matrix_known_ = false;
    mutable bool world_rotation_known_ = false;
    mutable bool transform_read_ = false;  // something read the transform since the last mark
    uint64_t transform_version_ = 0;
};

}  // namespace engine
