#include "framework/runtime/entity.h"

#include <algorithm>

namespace fw {

engine::Node* Entity::node() const {
    auto n = node_.lock();
    return n ? n.get() : nullptr;
}

engine::Node* EntityGroup::root() const {
    auto n = root_.lock();
    return n && !n->is_destroyed() ? n.get() : nullptr;
}

std::vector<Entity*> EntityGroup::entities() const {
    std::vector<Entity*> out;
    for (auto& e : instances_)
        if (e->shown_) out.push_back(e.get());
    std::sort(out.begin(), out.end(), [](Entity* a, Entity* b) { return a->id() < b->id(); });
    return out;
}

size_t EntityGroup::entity_count() const {
    return static_cast<size_t>(
        std::count_if(instances_.begin(), instances_.end(), [](auto& e) { return e->shown_; }));
}

bool EntityGroup::has_entity(int id) const {
    return std::any_of(instances_.begin(), instances_.end(),
                       [id](auto& e) { return e->shown_ && e->id_ == id; });
}

Entity* EntityGroup::take_free(const std::string& asset) {
    // The most recently hidden instance first: it is the likeliest to be warm.
    for (auto it = free_.rbegin(); it != free_.rend(); ++it) {
        if ((*it)->asset_name_ != asset) continue;
        Entity* e = *it;
        free_.erase(std::next(it).base());
        return e;
    }
    return nullptr;
}

Entity& EntityGroup::add_instance(std::unique_ptr<Entity> entity) {
    entity->group_ = this;
    instances_.push_back(std::move(entity));
    return *instances_.back();
}

std::unique_ptr<Entity> EntityGroup::release(Entity& entity) {
    free_.push_back(&entity);
    if (free_.size() <= instance_capacity_) return nullptr;
    Entity* oldest = free_.front();
    free_.erase(free_.begin());
    return remove_instance(*oldest);
}

std::unique_ptr<Entity> EntityGroup::remove_instance(Entity& entity) {
    std::erase(free_, &entity);
    auto it = std::find_if(instances_.begin(), instances_.end(),
                           [&](auto& p) { return p.get() == &entity; });
    if (it == instances_.end()) return nullptr;
    std::unique_ptr<Entity> out = std::move(*it);
    instances_.erase(it);
    return out;
}

}  // namespace fw
