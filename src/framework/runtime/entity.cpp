#include "framework/runtime/entity.h"

#include <algorithm>

namespace fw {

engine::Node* Entity::node() const {
    return node_.expired() ? nullptr : node_address_;
}

EntityLogic* Entity::logic() const {
    const engine::Node* n = node();
    return n && !n->is_destroyed() ? logic_ : nullptr;
}

engine::Node* EntityGroup::root() const {
    auto n = root_.lock();
    return n && !n->is_destroyed() ? n.get() : nullptr;
}

std::vector<Entity*> EntityGroup::entities() const {
    std::vector<Entity*> out;
    for (auto& e : pool_.instances())
        if (e->shown_) out.push_back(e.get());
    std::sort(out.begin(), out.end(), [](Entity* a, Entity* b) { return a->id() < b->id(); });
    return out;
}

size_t EntityGroup::entity_count() const {
    return static_cast<size_t>(std::count_if(pool_.instances().begin(), pool_.instances().end(),
                                             [](auto& e) { return e->shown_; }));
}

bool EntityGroup::has_entity(int id) const {
    return std::any_of(pool_.instances().begin(), pool_.instances().end(),
                       [id](auto& e) { return e->shown_ && e->id_ == id; });
}

Entity& EntityGroup::add_instance(std::unique_ptr<Entity> entity) {
    entity->group_ = this;
    return pool_.add(std::move(entity));
}

std::unique_ptr<Entity> EntityGroup::release(Entity& entity) {
    pool_.release(entity);
    return pool_.take_overflow(instance_capacity_);
}

}  // namespace fw
