#pragma once
// An entity is one instance of an asset template: a node under its group's root node,
// driven by an EntityLogic on that node. The entity manager owns entities; an Entity object
// is reused with a new id each time its pooled instance is shown again, so hold entities by
// id and look them up (EntityComponent::get_entity) instead of keeping pointers.
//
// An entity group holds the entities shown into it and a pool of hidden instances, keyed by
// asset name, that later shows of the same asset reuse.
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/node.h"
#include "framework/core/params.h"
#include "framework/runtime/instance_pool.h"

namespace fw {

class EntityGroup;
class EntityLogic;

class Entity {
  public:
    int id() const { return id_; }
    const std::string& asset_name() const { return asset_name_; }
    EntityGroup& group() const { return *group_; }
    // The logic; null once the instance's node was destroyed (also when that happened
    // outside the entity manager, before the manager noticed), so a held id never leads to
    // a destroyed logic.
    EntityLogic* logic() const;
    // The instance's root node; null once the node was freed (a destroyed node is freed at
    // the end of its frame and reports is_destroyed() until then).
    engine::Node* node() const;

  private:
    friend class EntityComponent;
    friend class EntityGroup;
    int id_ = 0;
    std::string asset_name_;
    EntityGroup* group_ = nullptr;
    engine::NodeRef node_;
    // The node node_ refers to, read while node_ has not expired: the look-ups run many
    // times a frame, and a lock of node_ costs two atomic counts each.
    engine::Node* node_address_ = nullptr;
    EntityLogic* logic_ = nullptr;
    bool shown_ = false;
    bool hiding_ = false;
    Entity* parent_ = nullptr;       // the entity this one is attached to
    std::vector<Entity*> children_;  // entities attached to this one, in attach order
    std::vector<std::pair<engine::NodeRef, int>> layers_;  // each node's layer at creation
};

class EntityGroup {
  public:
    EntityGroup(std::string name, engine::Node& root, size_t instance_capacity)
        : name_(std::move(name)), root_(root.ref()), instance_capacity_(instance_capacity) {}
    EntityGroup(const EntityGroup&) = delete;
    EntityGroup& operator=(const EntityGroup&) = delete;

    const std::string& name() const { return name_; }
    // The node every instance of the group hangs below while not attached.
    engine::Node* root() const;
    // How many hidden instances the pool keeps (all assets together); more are destroyed.
    size_t instance_capacity() const { return instance_capacity_; }
    void set_instance_capacity(size_t capacity) { instance_capacity_ = capacity; }

    // Entities shown in this group, by ascending id.
    std::vector<Entity*> entities() const;
    size_t entity_count() const;
    // Hidden instances kept for reuse.
    size_t pooled_count() const { return pool_.pooled_count(); }
    bool has_entity(int id) const;

  private:
    friend class EntityComponent;
    // A hidden instance of `asset`, taken out of the pool; null when there is none.
    Entity* take_free(const std::string& asset) { return pool_.take_free(asset); }
    Entity& add_instance(std::unique_ptr<Entity> entity);
    // Puts a hidden instance back into the pool; returns the instance to destroy when the
    // pool is over capacity (the oldest hidden one), or null.
    std::unique_ptr<Entity> release(Entity& entity);
    // The oldest hidden instance while the pool is full (the one the next release would push
    // out), out of the group; null when there is room or nothing is pooled.
    std::unique_ptr<Entity> take_displaced() {
        return instance_capacity_ == 0 ? nullptr : pool_.take_overflow(instance_capacity_ - 1);
    }
    std::unique_ptr<Entity> remove_instance(Entity& entity) { return pool_.remove(entity); }

    std::string name_;
    engine::NodeRef root_;
    size_t instance_capacity_;
    InstancePool<Entity> pool_;  // shown and hidden instances
};

}  // namespace fw
