/*
 * Supplies the default behaviour of an entity's logic and the lookup of logic classes. Accessors
 * forward to the bound entity, or return neutral values while there is none. The registry keeps
 * one entry per name and searches it by name or by C++ type.
 */
#include "framework/runtime/entity_logic.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "framework/runtime/entity.h"

namespace fw {

int EntityLogic::id() const {
    return entity_ ? entity_->id() : 0;
}

const std::string& EntityLogic::asset_name() const {
    // Static because a reference is returned, which must outlive the call.
    static const std::string kNone;
    return entity_ ? entity_->asset_name() : kNone;
}

EntityGroup* EntityLogic::group() const {
    return entity_ ? &entity_->group() : nullptr;
}

void EntityLogic::set_visible(bool visible) {
    if (!available_) {
        engine::log_warning("Entity '" + std::to_string(id()) +
                            "' is not available and cannot change its visibility");
        return;
    }
    visible_ = visible;
    node().set_active(visible);
}

void EntityLogic::OnInit(const UserData&) {}
void EntityLogic::OnShow(const UserData&) {}
void EntityLogic::OnUpdate(float, float) {
    no_update_ = true;
}
void EntityLogic::OnHide(bool, const UserData&) {}
void EntityLogic::OnAttached(EntityLogic&, engine::Node&, const UserData&) {}
void EntityLogic::OnDetached(EntityLogic&, const UserData&) {}

void EntityLogicRegistry::add_entry(Entry entry) {
    if (by_name_.count(entry.name))
        engine::log_warning("Entity logic '" + entry.name +
                            "' is registered again; the new class wins");
    // Assigns in place, so a pointer from an earlier find() stays valid but now sees the new
    // class.
    by_name_.insert_or_assign(entry.name, entry);
}

const EntityLogicRegistry::Entry* EntityLogicRegistry::find(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : &it->second;
}

const EntityLogicRegistry::Entry* EntityLogicRegistry::find_type(std::type_index type) const {
    // Linear scan in name order: a class registered as both "A" and "B" yields the "A" entry.
    for (auto& [name, e] : by_name_)
        if (e.type == type) return &e;
    return nullptr;
}

}  // namespace fw
