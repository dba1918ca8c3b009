#include "framework/runtime/entity_component.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/system_order.h"
#include "engine/core/templates.h"
#include "framework/core/event.h"
#include "framework/core/self_service.h"
#include "framework/runtime/entity_events.h"
#include "framework/runtime/group_list.h"

namespace fw {

namespace {

std::string id_text(int id) {
    return std::to_string(id);
}

void record_layers(engine::Node& n, std::vector<std::pair<engine::NodeRef, int>>& out) {
    out.emplace_back(n.ref(), n.layer());
    for (engine::Node* c : n.children()) record_layers(*c, out);
}

}  // namespace

EntityComponent::EntityComponent()
    : loading_("entity asset", [this](PendingShow&& p, std::string error) {
          failed_.push_back({p.id, p.asset, p.group->name(), p.logic.name, std::move(error),
                             std::move(p.user_data)});
      }) {}
EntityComponent::~EntityComponent() = default;

void EntityComponent::on_created() {
    created_ = true;
    auto configured = std::move(configured_groups_);
    configured_groups_.clear();
    for (auto& [name, capacity] : configured) add_entity_group(name, capacity);
    publish_service(world(), this);
    system_ = world().add_system(
        engine::Phase::Framework, [this] { update(); }, engine::system_order::kEntities);
}

void EntityComponent::on_disable() {
    // The framework node going away takes the instances with it: hide them first, while
    // their nodes and logic are still whole.
    if (node().is_destroyed()) shut_down();
}

void EntityComponent::on_destroy() {
    shut_down();
    loading_.abandon();
    world().remove_system(system_);
    withdraw_service(world(), this);
}

engine::Node& EntityComponent::instances_root() {
    if (auto n = instances_root_.lock(); n && !n->is_destroyed()) return *n;
    engine::Node& n = world().create_node("EntityInstances", &node());
    instances_root_ = n.ref();
    return n;
}

// Groups -------------------------------------------------------------------------------

bool EntityComponent::add_entity_group(std::string name, size_t instance_capacity) {
    const bool configured = std::any_of(configured_groups_.begin(), configured_groups_.end(),
                                        [&](auto& g) { return g.first == name; });
    if (name.empty() || groups_.count(name) || configured) {
        engine::log_warning("Entity group '" + name + "' is empty or already exists");
        return false;
    }
    if (!created_) {  // set from a template before the component is attached
        configured_groups_.emplace_back(std::move(name), instance_capacity);
        return true;
    }
    engine::Node& root = world().create_node(name, &instances_root());
    groups_.emplace(name, std::make_unique<EntityGroup>(name, root, instance_capacity));
    return true;
}

bool EntityComponent::has_entity_group(std::string_view name) const {
    return groups_.find(name) != groups_.end();
}

EntityGroup* EntityComponent::get_entity_group(std::string_view name) const {
    auto it = groups_.find(name);
    return it == groups_.end() ? nullptr : it->second.get();
}

std::vector<EntityGroup*> EntityComponent::get_all_entity_groups() const {
    std::vector<EntityGroup*> out;
    for (auto& [n, g] : groups_) out.push_back(g.get());
    return out;
}

// Showing ------------------------------------------------------------------------------

bool EntityComponent::show_entity(int entity_id, std::string_view logic_name,
                                  std::string asset_name, std::string_view group_name,
                                  UserData user_data) {
    const EntityLogicRegistry::Entry* logic = logics_.find(logic_name);
    if (!logic) {
        const std::string error = "Entity logic '" + std::string(logic_name) +
                                  "' is not registered; entity '" + id_text(entity_id) +
                                  "' is not shown";
        engine::log_error(error);
        failed_.push_back({entity_id, std::move(asset_name), std::string(group_name),
                           std::string(logic_name), error, std::move(user_data)});
        return false;
    }
    return start_show(entity_id, *logic, std::move(asset_name), group_name, std::move(user_data));
}

bool EntityComponent::start_show(int id, EntityLogicRegistry::Entry logic, std::string asset,
                                 std::string_view group_name, UserData user_data) {
    if (shut_down_) return false;
    if (has_entity(id) || is_loading_entity(id)) {
        engine::log_error("Entity id '" + id_text(id) + "' is already in use; show of '" + asset +
                          "' refused");
        return false;
    }
    EntityGroup* group = get_entity_group(group_name);
    if (!group) {
        engine::log_error("Entity group '" + std::string(group_name) +
                          "' does not exist; show of '" + asset + "' refused");
        return false;
    }
    if (asset.empty()) {
        engine::log_error("Entity '" + id_text(id) + "' has no asset name; show refused");
        return false;
    }
    loading_.add(id, PendingShow{id, std::move(logic), std::move(asset), group,
                                 std::move(user_data), world().time().unscaled_time});
    return true;
}

void EntityComponent::run_pending_shows() {
    loading_.run_ready(
        world(), [](const PendingShow& p) { return p.group->pool_.has_free(p.asset); },
        [this](PendingShow&& p, const TemplatePtr& tmpl) { show_now(p, tmpl); },
        [this] { return shut_down_; });
}

void EntityComponent::show_now(PendingShow& p, const TemplatePtr& tmpl) {
    auto fail = [&](const std::string& error) {
        fail_now({p.id, p.asset, p.group->name(), p.logic.name, error, p.user_data});
    };
    Entity* e = p.group->take_free(p.asset);
    if (!e) {
        // The pool is full of other assets: the instance built now would push the oldest out
        // once it is hidden. That one goes first, and the build waits for the next update,
        // when its nodes are freed, so the two are never in memory together.
        if (std::unique_ptr<Entity> old = p.group->take_displaced()) {
            destroy_instance(std::move(old));
            loading_.add(p.id, std::move(p));
            return;
        }
        engine::Node* group_root = p.group->root();
        if (!group_root) return fail("the entity group's node is gone");
        std::string error;
        engine::Node* n = tmpl->instantiate(world(), group_root, &error);
        if (!n) return fail("the entity template cannot be built: " + error);
        auto created = std::make_unique<Entity>();
        created->asset_name_ = p.asset;
        created->node_ = n->ref();
        created->node_address_ = n;
        record_layers(*n, created->layers_);
        e = &p.group->add_instance(std::move(created));
    }
    engine::Node& n = *e->node();
    e->id_ = p.id;
    e->shown_ = true;
    shown_[p.id] = e;
    set_updated(p.id, e);
    n.set_active(true);
    auto still_shown = [&] {
        auto it = shown_.find(p.id);
        return it != shown_.end() && it->second == e && alive(*e);
    };

    // A pooled instance shown with another logic class gets a fresh logic (and OnInit).
    if (!e->logic_ || std::type_index(typeid(*e->logic_)) != p.logic.type) {
        if (e->logic_) {
            e->logic_->entity_ = nullptr;
            e->logic_->destroy();
            e->logic_ = nullptr;
        }
        auto& logic = static_cast<EntityLogic&>(n.attach(p.logic.make()));
        e->logic_ = &logic;
        logic.entity_ = e;
        logic.OnInit(p.user_data);
        if (!still_shown()) return;
    }
    e->logic_->available_ = true;
    e->logic_->visible_ = true;
    e->logic_->OnShow(p.user_data);
    if (!still_shown()) return;

    if (auto* events = world().service<EventComponent>()) {
        auto args = events->acquire<ShowEntitySuccessEventArgs>();
        args->entity_id = p.id;
        args->entity = e;
        args->duration = static_cast<float>(world().time().unscaled_time - p.requested_at);
        args->user_data = p.user_data;
        events->fire_now(this, std::move(args));
    }
}

void EntityComponent::fail_now(const FailedShow& f) {
    engine::log_warning("Show entity '" + id_text(f.id) + "' ('" + f.asset +
                        "') failed: " + f.error);
    auto* events = world().service<EventComponent>();
    if (!events) return;
    auto args = events->acquire<ShowEntityFailureEventArgs>();
    args->entity_id = f.id;
    args->entity_asset_name = f.asset;
    args->entity_group_name = f.group;
    args->logic_name = f.logic;
    args->error_message = f.error;
    args->user_data = f.user_data;
    events->fire_now(this, std::move(args));
}

// Hiding -------------------------------------------------------------------------------

bool EntityComponent::hide_entity(int entity_id, UserData user_data) {
    if (loading_.cancel(entity_id)) return true;
    Entity* e = get_entity(entity_id);
    if (!e) {
        engine::log_warning("Can not find entity '" + id_text(entity_id) + "' to hide");
        return false;
    }
    hide(*e, false, user_data);
    return true;
}

bool EntityComponent::hide_entity(const Entity& entity, UserData user_data) {
    if (!is_valid_entity(&entity)) {
        engine::log_warning("Entity '" + id_text(entity.id()) +
                            "' is not shown and cannot be hidden");
        return false;
    }
    return hide_entity(entity.id(), std::move(user_data));
}

void EntityComponent::hide_all_loaded_entities(UserData user_data) {
    // Roots of attachment trees first; their children go with them.
    while (!shown_.empty()) {
        Entity* e = shown_.begin()->second;
        while (e->parent_) e = e->parent_;
        hide(*e, false, user_data);
    }
}

void EntityComponent::hide_all_loading_entities() {
    loading_.cancel_all();
}

void EntityComponent::hide(Entity& e, bool is_shutdown, const UserData& user_data) {
    if (e.hiding_ || !e.shown_) return;
    e.hiding_ = true;
    const std::vector<Entity*> children = e.children_;
    for (Entity* c : children) hide(*c, is_shutdown, user_data);
    if (e.parent_) detach(e, user_data);
    shown_.erase(e.id_);
    set_updated(e.id_, nullptr);
    e.shown_ = false;
    const bool whole = alive(e);
    if (whole && e.logic_) e.logic_->OnHide(is_shutdown, user_data);
    if (e.logic_ && whole) {
        e.logic_->available_ = false;
        e.logic_->visible_ = false;
    }
    if (whole) {
        engine::Node& n = *e.node();
        for (auto& [ref, layer] : e.layers_)
            if (auto x = ref.lock()) x->set_layer(layer);
        if (engine::Node* root = e.group_->root(); root && n.parent() != root)
            n.set_parent(root, true);
        n.set_active(false);
    }
    e.hiding_ = false;

    if (!shut_down_) {
        if (auto* events = world().service<EventComponent>()) {
            auto args = events->acquire<HideEntityCompleteEventArgs>();
            args->entity_id = e.id_;
            args->entity_asset_name = e.asset_name_;
            args->entity_group_name = e.group_->name();
            args->user_data = user_data;
            events->fire(this, std::move(args));
        }
    }
    if (std::unique_ptr<Entity> gone = whole ? e.group_->release(e) : e.group_->remove_instance(e))
        destroy_instance(std::move(gone));
}

void EntityComponent::destroy_instance(std::unique_ptr<Entity> gone) {
    if (gone->logic_ && alive(*gone)) gone->logic_->entity_ = nullptr;
    if (engine::Node* n = gone->node(); n && !shut_down_) {
        n->destroy();
        // What a drawn instance held (a level's scenery meshes: 19 MB less held after ten
        // offscreen levels) goes back to the system. A world that is not drawn builds no such
        // meshes, and the allocator's walk does not pay there (a headless run of 1008 levels
        // peaks at 27.2 MB without it, 27.0 MB with it).
        if (world().drawn()) world().release_free_memory_after_frame();
    }
    released_.push_back(std::move(gone));
}

// Queries ------------------------------------------------------------------------------

bool EntityComponent::has_entity(int entity_id) const {
    return shown_.count(entity_id) > 0;
}

bool EntityComponent::is_loading_entity(int entity_id) const {
    return loading_.contains(entity_id);
}

bool EntityComponent::is_valid_entity(const Entity* entity) const {
    if (!entity) return false;
    auto it = shown_.find(entity->id());
    return it != shown_.end() && it->second == entity;
}

Entity* EntityComponent::get_entity(int entity_id) const {
    auto it = shown_.find(entity_id);
    return it == shown_.end() ? nullptr : it->second;
}

std::vector<Entity*> EntityComponent::get_all_loaded_entities() const {
    std::vector<Entity*> out;
    for (auto& [id, e] : shown_) out.push_back(e);
    return out;
}

std::vector<int> EntityComponent::get_all_loading_entity_ids() const {
    return loading_.ids();
}

// Attaching ----------------------------------------------------------------------------

bool EntityComponent::attach_entity(int child_id, int parent_id, engine::Node* parent_transform,
                                    UserData user_data) {
    Entity* child = get_entity(child_id);
    Entity* parent = get_entity(parent_id);
    auto refuse = [&](const std::string& why) {
        engine::log_warning("Can not attach entity '" + id_text(child_id) + "' to entity '" +
                            id_text(parent_id) + "': " + why);
        return false;
    };
    if (!child || !parent || !alive(*child) || !alive(*parent)) return refuse("both must be shown");
    if (child == parent) return refuse("an entity cannot be attached to itself");
    for (Entity* a = parent; a; a = a->parent_)
        if (a == child) return refuse("the parent is attached to the child");
    engine::Node& parent_node = *parent->node();
    engine::Node& at = parent_transform ? *parent_transform : parent_node;
    if (&at != &parent_node && !at.is_descendant_of(parent_node))
        return refuse("the attach node is not part of the parent entity");
    if (child->parent_) detach(*child, user_data);

    engine::Node& n = *child->node();
    n.set_parent(&at, false);
    n.set_local_position(engine::Vec3(0));
    n.set_local_rotation(engine::Quat(1, 0, 0, 0));
    child->parent_ = parent;
    parent->children_.push_back(child);
    if (parent->logic_ && child->logic_) parent->logic_->OnAttached(*child->logic_, at, user_data);
    return true;
}

bool EntityComponent::attach_entity(int child_id, int parent_id, std::string_view parent_path,
                                    UserData user_data) {
    Entity* parent = get_entity(parent_id);
    engine::Node* parent_node = parent ? parent->node() : nullptr;
    engine::Node* at = parent_node ? parent_node->find(parent_path) : nullptr;
    if (parent_node && !at) {
        engine::log_warning("Can not attach entity '" + id_text(child_id) + "': entity '" +
                            id_text(parent_id) + "' has no node '" + std::string(parent_path) +
                            "'");
        return false;
    }
    return attach_entity(child_id, parent_id, at, std::move(user_data));
}

bool EntityComponent::detach_entity(int child_id, UserData user_data) {
    Entity* child = get_entity(child_id);
    if (!child || !child->parent_) return false;
    detach(*child, user_data);
    return true;
}

void EntityComponent::detach_child_entities(int parent_id, UserData user_data) {
    Entity* parent = get_entity(parent_id);
    if (!parent) return;
    const std::vector<Entity*> children = parent->children_;
    for (Entity* c : children) detach(*c, user_data);
}

void EntityComponent::detach(Entity& child, const UserData& user_data) {
    Entity* parent = child.parent_;
    if (!parent) return;
    std::erase(parent->children_, &child);
    child.parent_ = nullptr;
    if (!alive(child)) return;
    engine::Node* root = child.group_->root();
    if (root) child.node()->set_parent(root, true);
    if (parent->logic_ && child.logic_ && alive(*parent))
        parent->logic_->OnDetached(*child.logic_, user_data);
}

Entity* EntityComponent::get_parent_entity(int child_id) const {
    Entity* child = get_entity(child_id);
    return child ? child->parent_ : nullptr;
}

std::vector<Entity*> EntityComponent::get_child_entities(int parent_id) const {
    Entity* parent = get_entity(parent_id);
    return parent ? parent->children_ : std::vector<Entity*>{};
}

// Frame --------------------------------------------------------------------------------

bool EntityComponent::alive(const Entity& e) const {
    engine::Node* n = e.node();
    return n && !n->is_destroyed();
}

void EntityComponent::drop_dead_entities() {
    // Nodes destroyed from outside (a game object destroying an entity's node): forget them
    // without running hooks on their destroyed logic. No node went while the world's
    // structure stayed the same.
    if (swept_ && swept_structure_ == world().structure_version()) return;
    swept_ = true;
    swept_structure_ = world().structure_version();
    for (auto& [name, group] : groups_) {
        std::vector<Entity*> dead;
        for (auto& e : group->pool_.instances())
            if (!alive(*e)) dead.push_back(e.get());
        for (Entity* e : dead) {
            if (e->shown_)
                engine::log_warning("Entity '" + id_text(e->id_) +
                                    "' was destroyed outside the entity manager");
            for (Entity* c : e->children_) c->parent_ = nullptr;
            e->children_.clear();
            if (e->parent_) std::erase(e->parent_->children_, e);
            e->parent_ = nullptr;
            if (e->shown_) shown_.erase(e->id_), set_updated(e->id_, nullptr);
            e->shown_ = false;
            released_.push_back(group->remove_instance(*e));
        }
    }
}

void EntityComponent::set_updated(int id, Entity* e) {
    auto it =
        std::lower_bound(updated_.begin(), updated_.end(), id,
                         [](const std::pair<int, Entity*>& x, int key) { return x.first < key; });
    if (it != updated_.end() && it->first == id) {
        if (e)
            it->second = e;
        else
            updated_.erase(it);
    } else if (e) {
        updated_.insert(it, {id, e});
    }
}

void EntityComponent::update() {
    if (shut_down_) return;
    released_.clear();
    drop_dead_entities();

    // Entities shown by this update get their first OnUpdate at the next one. The list's
    // memory is kept from one update to the next.
    std::vector<std::pair<int, Entity*>> updating = std::move(updating_);
    updating.assign(updated_.begin(), updated_.end());

    std::vector<FailedShow> failed = std::move(failed_);
    failed_.clear();
    for (const FailedShow& f : failed) fail_now(f);
    run_pending_shows();

    const float dt = world().time().delta_time;
    const float real_dt = world().time().unscaled_delta_time;
    for (auto& [id, e] : updating) {
        if (shut_down_) return;
        auto it = shown_.find(id);
        if (it == shown_.end() || it->second != e || !alive(*e) || !e->logic_) continue;
        EntityLogic* logic = e->logic_;
        logic->OnUpdate(dt, real_dt);
        if (logic->no_update_) set_updated(id, nullptr);  // nothing to call while shown
    }
    updating_ = std::move(updating);
}

void EntityComponent::shut_down() {
    if (shut_down_) return;
    shut_down_ = true;
    loading_.cancel_all();
    failed_.clear();
    while (!shown_.empty()) {
        Entity* e = shown_.begin()->second;
        while (e->parent_) e = e->parent_;
        hide(*e, true, {});
    }
}

void register_entity_component(engine::ComponentRegistry& registry) {
    using Reader = std::function<bool(EntityComponent&, const engine::Json&, std::string&)>;
    // "groups": ["Default", {"name": "Effect", "capacity": 32}, ...]
    registry.add<EntityComponent>("EntityComponent")
        .field(
            "groups", Reader([](EntityComponent& c, const engine::Json& j, std::string& e) {
                const int fallback = static_cast<int>(EntityComponent::kDefaultInstanceCapacity);
                return read_group_list(
                    j, "capacity", fallback,
                    [&c](std::string name, int capacity, std::string& error) {
                        if (capacity < 0) {
                            error = "group '" + name + "': capacity must not be negative";
                            return false;
                        }
                        if (!c.add_entity_group(std::move(name), static_cast<size_t>(capacity))) {
                            error = "duplicate or empty group name";
                            return false;
                        }
                        return true;
                    },
                    e);
            }));
}

}  // namespace fw
