#pragma once
// The UI manager: opens UI templates as forms in named UI groups, gives every opening a
// serial id, drives the forms' logic, stacks the forms of a group and pools closed
// instances per asset.
//
// An open never completes inside open_ui_form: the call returns the serial id at once, the
// template loads through the resource manager and the form opens at a later update of this
// component (Phase::Framework, order 40), which then fires OpenUIFormSuccessEventArgs (or
// OpenUIFormFailureEventArgs). Until then the open counts as loading (is_loading_ui_form).
// A closed instance waits in the pool; a later open of the same asset, in any group, reuses
// it, so the logic's OnInit runs once per instance and OnOpen at every open.
//
// Closing is immediate: OnClose runs, the node is deactivated, the group's stack is
// refreshed (cover, reveal, pause and resume of the forms left) and
// CloseUIFormCompleteEventArgs is queued. Closing a loading open cancels it.
//
// Nodes: every group is a node below the UI root (the node at "instance_root", by default
// the child "UICanvasRoot" of this component's node, made when missing), kept in order of
// the groups' depths and carrying the group's helper; an open form's template root hangs
// below its group's node, in stack order (the top form last, so it draws last).
//
// Update order: groups by ascending depth, forms bottom to top, so a form that comes on top
// during an update (the one above it closed) is not updated again in the same frame.
//
// Needs the ResourceComponent and EventComponent world services (without events it still
// works, it only fires nothing). World service fw::UIComponent while alive. Main thread only.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "framework/core/params.h"
#include "framework/runtime/instance_pool.h"
#include "framework/runtime/pending_loads.h"
#include "framework/runtime/resource_component.h"
#include "framework/ui/ui_events.h"
#include "framework/ui/ui_form.h"
#include "framework/ui/ui_form_logic.h"
#include "framework/ui/ui_group_helper.h"

namespace engine {
class ComponentRegistry;
}

namespace fw {

class UIComponent : public engine::Component {
  public:
    static constexpr size_t kDefaultInstanceCapacity = 16;

    UIComponent();
    ~UIComponent() override;

    // Set before the component is created (template fields) ------------------------------
    // Path of the UI root below this component's node.
    std::string instance_root_path = "UICanvasRoot";
    // Registered component type of every group's helper; "" for the base UIGroupHelper.
    std::string group_helper_type;
    // How many closed instances the pool keeps (all assets together); more are destroyed.
    size_t instance_capacity = kDefaultInstanceCapacity;

    // Groups ---------------------------------------------------------------------------
    // A group's depth lies within +-kMaxGroupDepth, so that a helper can scale it into a
    // sorting order (the game's helper multiplies it by 100) and add a form's own order
    // without overflowing.
    static constexpr int kMaxGroupDepth = 10000;
    // Adds a group; false (and a warning) when the name is empty or taken, or an error when
    // the depth is out of range. Groups added before the component is created (from a
    // template's "groups") are made with it.
    bool add_ui_group(std::string name, int depth = 0);
    bool has_ui_group(std::string_view name) const;
    UIGroup* get_ui_group(std::string_view name) const;
    // In ascending depth (groups of equal depth in the order added).
    std::vector<UIGroup*> get_all_ui_groups() const;
    size_t ui_group_count() const { return groups_.size(); }
    // Changes a group's depth: its helper's SetDepth and its forms' OnDepthChanged run. A
    // depth out of range is refused with an error.
    void set_ui_group_depth(std::string_view name, int depth);
    // Pauses (or resumes) a whole group.
    void set_ui_group_pause(std::string_view name, bool pause);

    // Opening --------------------------------------------------------------------------
    // Starts opening `asset_name` in `group_name` and returns the opening's serial id
    // (counting up from 1). `priority` is accepted for callers that rank their loads; loads
    // here complete in request order. With `pause_covered_ui_form` every form below this one
    // in its group is paused while it is open. Refused with an error line (-1, no event)
    // when the group does not exist, the asset name is empty or the manager shut down.
    int open_ui_form(std::string asset_name, std::string_view group_name, int priority = 0,
                     bool pause_covered_ui_form = false, UserData user_data = {});
    int open_ui_form(std::string asset_name, std::string_view group_name, UserData user_data) {
        return open_ui_form(std::move(asset_name), group_name, 0, false, std::move(user_data));
    }

    // Closing --------------------------------------------------------------------------
    // Closes an open form or cancels a loading one. False with a warning when the serial id
    // is neither.
    bool close_ui_form(int serial_id, UserData user_data = {});
    bool close_ui_form(const UIForm& form, UserData user_data = {});
    // Closes every open form of every group (top forms first).
    void close_all_loaded_ui_forms(UserData user_data = {});
    // Cancels every open still loading.
    void close_all_loading_ui_forms();

    // Focus ----------------------------------------------------------------------------
    // Brings an open form to the top of its group and runs its OnRefocus.
    bool refocus_ui_form(int serial_id, UserData user_data = {});

    // Queries --------------------------------------------------------------------------
    // Open (not loading) forms.
    bool has_ui_form(int serial_id) const;
    bool has_ui_form(std::string_view asset_name) const;
    UIForm* get_ui_form(int serial_id) const;
    // The first open form of that asset (lowest serial id), or null.
    UIForm* get_ui_form(std::string_view asset_name) const;
    // Open forms of that asset, by ascending serial id.
    std::vector<UIForm*> get_ui_forms(std::string_view asset_name) const;
    std::vector<UIForm*> get_all_loaded_ui_forms() const;
    // True when `form` is open right now (not closed, not released).
    bool is_valid_ui_form(const UIForm* form) const;
    bool is_loading_ui_form(int serial_id) const;
    bool is_loading_ui_form(std::string_view asset_name) const;
    std::vector<int> get_all_loading_ui_form_serial_ids() const;
    size_t ui_form_count() const { return open_.size(); }
    size_t loading_count() const { return loading_.size(); }
    // Closed instances kept for reuse.
    size_t pooled_count() const { return pool_.pooled_count(); }
    // The node group nodes hang below; made on first use.
    engine::Node& instance_root();

    // Runs pending opens and every open form's OnUpdate. The framework phase calls it.
    void update();

  protected:
    void on_created() override;
    void on_disable() override;
    void on_destroy() override;

  private:
    struct PendingOpen {
        int serial_id;
        std::string asset;
        UIGroup* group;
        bool pause_covered;
        UserData user_data;
        double requested_at;
    };
    struct FailedOpen {
        PendingOpen open;
        std::string error;
    };
    void run_pending_opens();
    void open_now(PendingOpen& pending, const TemplatePtr& tmpl);
    void fail_now(const FailedOpen& failed);
    void close(UIForm& form, bool is_shutdown, const UserData& user_data);
    void refresh(UIGroup& group);
    void order_group_nodes();
    UIGroupHelper& make_helper(engine::Node& group_node);
    void release(UIForm& form);
    void drop_dead_forms();
    void shut_down();
    bool alive(const UIForm& form) const;

    std::vector<std::unique_ptr<UIGroup>> groups_;                // in the order added
    std::vector<std::pair<std::string, int>> configured_groups_;  // until created
    std::map<int, UIForm*> open_;                                 // by serial id
    PendingLoads<PendingOpen> loading_;                           // by serial id
    std::vector<FailedOpen> failed_;                              // to report at the next update
    InstancePool<UIForm> pool_;                                   // open and closed instances
    std::vector<std::unique_ptr<UIForm>> released_;               // freed at the next update
    engine::NodeRef instance_root_;
    engine::World::SystemId system_ = 0;
    int serial_ = 0;
    bool created_ = false;
    bool shut_down_ = false;
};

// Registers "UIComponent" (fields "groups": names or {"name", "depth"} objects,
// "group_helper": a registered UIGroupHelper type, "instance_root": a path below the
// component's node, "instance_capacity") and "UIGroupHelper".
void register_ui_components(engine::ComponentRegistry& registry);

}  // namespace fw
