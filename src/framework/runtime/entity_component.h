#pragma once
// The entity manager: shows asset templates as entities in named groups under ids chosen by
// the caller, drives their logic, attaches entities to each other and pools hidden
// instances per group.
//
// A show never completes inside show_entity: the asset template loads through the resource
// manager and the entity is shown at a later update of this component (Phase::Framework,
// order 30), which then fires ShowEntitySuccessEventArgs (or ShowEntityFailureEventArgs).
// A hidden instance waits in its group's pool; a later show of the same asset reuses it, so
// the logic's OnInit runs once per instance and OnShow at every show.
//
// Hiding is immediate: entities attached to the hidden one are hidden first, its OnHide
// runs, its node is deactivated and moved back below its group's root, and
// HideEntityCompleteEventArgs is queued.
//
// Needs the ResourceComponent and EventComponent world services (without events it still
// works, it only fires nothing). Main thread only.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "framework/runtime/entity.h"
#include "framework/runtime/entity_logic.h"
#include "framework/runtime/pending_loads.h"
#include "framework/runtime/resource_component.h"

namespace engine {
class ComponentRegistry;
}

namespace fw {

class EntityComponent : public engine::Component {
  public:
    static constexpr size_t kDefaultInstanceCapacity = 16;

    EntityComponent();
    ~EntityComponent() override;

    // Logic classes that shows may name.
    EntityLogicRegistry& logic_registry() { return logics_; }

    // Groups ---------------------------------------------------------------------------
    // Adds a group; false (and a warning) when the name is empty or taken. Groups added
    // before the component is attached (from a template's "groups") are created with it.
    bool add_entity_group(std::string name, size_t instance_capacity = kDefaultInstanceCapacity);
    bool has_entity_group(std::string_view name) const;
    EntityGroup* get_entity_group(std::string_view name) const;
    std::vector<EntityGroup*> get_all_entity_groups() const;

    // Showing --------------------------------------------------------------------------
    // Starts showing `asset_name` with the logic class registered as `logic_name` in
    // `group_name` under `entity_id`. Returns true when the show is under way. Refused with
    // an error line (false, no event) when the id is already shown or loading or the group
    // does not exist. An unknown logic name is logged, returns false, and fires
    // ShowEntityFailureEventArgs at the next update.
    bool show_entity(int entity_id, std::string_view logic_name, std::string asset_name,
                     std::string_view group_name, UserData user_data = {});
    // The same with the logic class given as a type (registered or not).
    template <class T>
    requires std::derived_from<T, EntityLogic>
    bool show_entity(int entity_id, std::string asset_name, std::string_view group_name,
                     UserData user_data = {}) {
        return start_show(entity_id, logics_.entry_of<T>(), std::move(asset_name), group_name,
                          std::move(user_data));
    }

    // Hiding ---------------------------------------------------------------------------
    // Hides a shown entity (with everything attached to it) or cancels a loading one. False
    // with a warning when the id is neither.
    bool hide_entity(int entity_id, UserData user_data = {});
    bool hide_entity(const Entity& entity, UserData user_data = {});
    void hide_all_loaded_entities(UserData user_data = {});
    void hide_all_loading_entities();

    // Queries --------------------------------------------------------------------------
    // Shown (not loading) entities.
    bool has_entity(int entity_id) const;
    bool is_loading_entity(int entity_id) const;
    // True when `entity` is currently shown (not hidden, not released).
    bool is_valid_entity(const Entity* entity) const;
    Entity* get_entity(int entity_id) const;
    std::vector<Entity*> get_all_loaded_entities() const;
    std::vector<int> get_all_loading_entity_ids() const;
    size_t entity_count() const { return shown_.size(); }
    size_t loading_count() const { return loading_.size(); }

    // Attaching ------------------------------------------------------------------------
    // Puts the child's node below `parent_transform` (the parent's node when null; it must
    // lie in the parent's instance) at that node's position and rotation, keeping its own
    // scale, so that it follows the parent. Runs the parent logic's OnAttached. A child
    // attached elsewhere is detached first. False with a warning when either is not shown,
    // when they are the same entity, or when the parent is attached (directly or not) to
    // the child.
    bool attach_entity(int child_id, int parent_id, engine::Node* parent_transform = nullptr,
                       UserData user_data = {});
    // The same at a descendant of the parent's node by path ("Graphics/SmokeNode").
    bool attach_entity(int child_id, int parent_id, std::string_view parent_path,
                       UserData user_data = {});
    // Moves the child back below its group's root (keeping its world pose) and runs the
    // parent logic's OnDetached. False when it is not attached.
    bool detach_entity(int child_id, UserData user_data = {});
    void detach_child_entities(int parent_id, UserData user_data = {});
    Entity* get_parent_entity(int child_id) const;
    std::vector<Entity*> get_child_entities(int parent_id) const;

    // Runs pending shows and every shown logic's OnUpdate. The framework phase calls it.
    void update();

  protected:
    void on_created() override;
    void on_disable() override;
    void on_destroy() override;

  private:
    struct PendingShow {
        int id;
        EntityLogicRegistry::Entry logic;
        std::string asset;
        EntityGroup* group;
        UserData user_data;
        double requested_at;
    };
    struct FailedShow {
        int id;
        std::string asset, group, logic, error;
        UserData user_data;
    };
    bool start_show(int id, EntityLogicRegistry::Entry logic, std::string asset,
                    std::string_view group_name, UserData user_data);
    void run_pending_shows();
    void show_now(PendingShow& pending, const TemplatePtr& tmpl);
    void fail_now(const FailedShow& failed);
    void hide(Entity& entity, bool is_shutdown, const UserData& user_data);
    // Destroys an instance taken out of its group (its nodes are freed at the end of the frame).
    void destroy_instance(std::unique_ptr<Entity> gone);
    void detach(Entity& child, const UserData& user_data);
    void drop_dead_entities();
    void shut_down();
    bool alive(const Entity& entity) const;
    engine::Node& instances_root();

    EntityLogicRegistry logics_;
    std::map<std::string, std::unique_ptr<EntityGroup>, std::less<>> groups_;
    std::map<int, Entity*> shown_;                   // by id
    PendingLoads<PendingShow> loading_;              // waiting for their asset or the update
    std::vector<FailedShow> failed_;                 // failures to report at the next update
    std::vector<std::unique_ptr<Entity>> released_;  // freed at the next update
    // The shown entities whose logic may have an OnUpdate, by id: all of them at their show,
    // less those whose logic turned out to have none. Set or removed (null) by id.
    std::vector<std::pair<int, Entity*>> updated_;
    void set_updated(int id, Entity* e);
    std::vector<std::pair<int, Entity*>> updating_;  // the update's list, kept for its memory
    uint64_t swept_structure_ = 0;  // the world's structure at the last sweep for dead nodes
    bool swept_ = false;
    std::vector<std::pair<std::string, size_t>> configured_groups_;  // until created
    engine::NodeRef instances_root_;
    engine::World::SystemId system_ = 0;
    bool created_ = false;
    bool shut_down_ = false;
};

void register_entity_component(engine::ComponentRegistry& registry);

}  // namespace fw
