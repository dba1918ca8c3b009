/*
 * Turns open requests into live UI forms and drives them until they are closed. A request travels
 * from open_ui_form through loading_ to open_now, which builds or reuses an instance, puts it into
 * open_ and its group's stack, and runs its hooks; load failures wait in failed_ until update
 * reports them. Changes to a stack go through refresh, which derives cover, pause and depth from
 * stack position. Hooks may call back into the manager at almost any point, so state is changed
 * before a hook runs and checked again after it. Instances taken out of the pool wait in released_
 * until the next update, because callers further up may still hold pointers to them.
 */
#include "framework/ui/ui_component.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/system_order.h"
#include "engine/core/templates.h"
#include "engine/ui/rect_transform.h"
#include "framework/core/event.h"
#include "framework/core/self_service.h"
#include "framework/runtime/group_list.h"
#include "framework/ui/ui_events.h"

namespace fw {

namespace {

std::string id_text(int id) {
    return std::to_string(id);
}

void add_stretched_rect(engine::Node& n) {
    n.get_or_add_component<engine::RectTransform>().stretch();
}

}  // namespace

UIComponent::UIComponent()
    : loading_("UI form asset", [this](PendingOpen&& p, std::string error) {
          // Only records the failure. update() reports it later, so the failure event comes from
          // there whenever the loader calls back.
          failed_.push_back({std::move(p), std::move(error)});
      }) {}
UIComponent::~UIComponent() = default;

// created_ must be set first, or add_ui_group would queue the groups again instead of building
// their nodes. The queue is emptied into a local because add_ui_group refuses names it still finds
// there, so every configured group would count as its own duplicate.
void UIComponent::on_created() {
    created_ = true;
    auto configured = std::move(configured_groups_);
    configured_groups_.clear();
    for (auto& [name, depth] : configured) add_ui_group(name, depth);
    publish_service(world(), this);
    system_ = world().add_system(
        engine::Phase::Framework, [this] { update(); }, engine::system_order::kUIForms);
}

// Disabling the component alone closes nothing; forms are shut down here only when the node itself
// is being destroyed.
void UIComponent::on_disable() {
    // The framework node going away takes the form instances with it: close them first,
    // while their nodes and logic are still whole.
    if (node().is_destroyed()) shut_down();
}

// Does no second round of closing when on_disable already shut down, since shut_down returns at
// once the second time. The service is withdrawn last, so it is still published while the OnClose
// hooks run. The system must go because its callback holds this pointer.
void UIComponent::on_destroy() {
    shut_down();
    loading_.abandon();
    world().remove_system(system_);
    withdraw_service(world(), this);
}

// Looks the root up once and keeps a reference to it; a root that has since been destroyed is
// searched for, or made, again. An empty path makes the component's own node the root.
engine::Node& UIComponent::instance_root() {
    if (auto n = instance_root_.lock(); n && !n->is_destroyed()) return *n;
    engine::Node* found = instance_root_path.empty() ? &node() : node().find(instance_root_path);
    if (!found) {
        // No canvas root in the scene (headless tools and tests): forms still open and run,
        // they just draw nowhere until a canvas is above them.
        found = &world().create_node(instance_root_path, &node());
        add_stretched_rect(*found);
    }
    instance_root_ = found->ref();
    return *found;
}

// Groups -------------------------------------------------------------------------------

namespace {

// Both ends are allowed: 10000 and -10000 pass, 10001 does not.
bool depth_in_range(int depth) {
    return depth >= -UIComponent::kMaxGroupDepth && depth <= UIComponent::kMaxGroupDepth;
}

std::string depth_range_error(std::string_view group, int depth) {
    return "UI group '" + std::string(group) + "' depth " + std::to_string(depth) +
           " is out of range (-" + std::to_string(UIComponent::kMaxGroupDepth) + " to " +
           std::to_string(UIComponent::kMaxGroupDepth) + ")";
}

}  // namespace

// Before creation this only queues the group, as there is no node to hang it from yet; on_created
// replays the queue through this same method.
bool UIComponent::add_ui_group(std::string name, int depth) {
    if (!depth_in_range(depth)) {
        engine::log_error(depth_range_error(name, depth));
        return false;
    }
    const bool configured = std::any_of(configured_groups_.begin(), configured_groups_.end(),
                                        [&](auto& g) { return g.first == name; });
    // The queue is searched as well as the built groups, so a name repeated before creation is
    // refused at once and not later in on_created.
    if (name.empty() || has_ui_group(name) || configured) {
        engine::log_warning("UI group '" + name + "' is empty or already exists");
        return false;
    }
    if (!created_) {  // set from a template before the component is attached
        configured_groups_.emplace_back(std::move(name), depth);
        return true;
    }
    engine::Node& group_node = world().create_node(name, &instance_root());
    add_stretched_rect(group_node);
    UIGroupHelper& helper = make_helper(group_node);
    // The group must be in groups_ before order_group_nodes runs, because that method places only
    // the nodes of listed groups.
    groups_.push_back(std::make_unique<UIGroup>(name, depth, group_node, &helper));
    helper.SetDepth(depth);
    order_group_nodes();
    return true;
}

// Falls back to the base helper after logging an error when the configured type is unknown or of
// the wrong kind, so a group gets a helper either way.
UIGroupHelper& UIComponent::make_helper(engine::Node& group_node) {
    if (!group_helper_type.empty()) {
        const engine::ComponentType* type = world().registry().find(group_helper_type);
        std::unique_ptr<engine::Component> made = type ? type->make() : nullptr;
        // The type is checked before attaching, which makes the static_cast on the attached
        // component valid. A component of another type is never attached and is freed with the
        // local pointer.
        if (made && dynamic_cast<UIGroupHelper*>(made.get()))
            return static_cast<UIGroupHelper&>(group_node.attach(std::move(made)));
        engine::log_error("UI group helper type '" + group_helper_type +
                          "' is not a registered UIGroupHelper; group '" + group_node.name() +
                          "' uses the base helper");
    }
    return group_node.add_component<UIGroupHelper>();
}

bool UIComponent::has_ui_group(std::string_view name) const {
    return get_ui_group(name) != nullptr;
}

UIGroup* UIComponent::get_ui_group(std::string_view name) const {
    for (auto& g : groups_)
        if (g->name() == name) return g.get();
    return nullptr;
}

// Returns a fresh list, so callers can run hooks that add groups while they walk it; the groups
// are held by unique_ptr and do not move when groups_ grows. With A at depth 1, B at 0 and C at 1,
// added in that order, the result is B, A, C.
std::vector<UIGroup*> UIComponent::get_all_ui_groups() const {
    std::vector<UIGroup*> out;
    for (auto& g : groups_) out.push_back(g.get());
    std::stable_sort(out.begin(), out.end(),
                     [](UIGroup* a, UIGroup* b) { return a->depth() < b->depth(); });
    return out;
}

void UIComponent::set_ui_group_depth(std::string_view name, int depth) {
    UIGroup* g = get_ui_group(name);
    if (!g) {
        engine::log_warning("UI group '" + std::string(name) + "' does not exist");
        return;
    }
    if (!depth_in_range(depth)) {
        engine::log_error(depth_range_error(name, depth));
        return;
    }
    if (g->depth_ == depth) return;
    g->depth_ = depth;
    // The helper lives on the group's node and may have been destroyed with it, while the group
    // itself stays listed.
    if (g->helper_ && !g->helper_->is_destroyed()) g->helper_->SetDepth(depth);
    order_group_nodes();
    // Stack positions are unchanged here, but refresh also compares the group depth each form last
    // saw, so the forms still get OnDepthChanged.
    refresh(*g);
}

// Only flips the flag; refresh works out the effect on each form. After a group resumes, forms
// below one with the pause-covered flag stay paused.
void UIComponent::set_ui_group_pause(std::string_view name, bool pause) {
    UIGroup* g = get_ui_group(name);
    if (!g) {
        engine::log_warning("UI group '" + std::string(name) + "' does not exist");
        return;
    }
    if (g->pause_ == pause) return;
    g->pause_ = pause;
    refresh(*g);
}

// Moves each node to the last place in ascending depth order. For depths 0, 1 and 2 the node of
// depth 2 is moved last and ends up last, and other children of the same parent end up before the
// groups.
void UIComponent::order_group_nodes() {
    for (UIGroup* g : get_all_ui_groups())
        if (engine::Node* n = g->node(); n && n->parent())
            n->set_sibling_index(n->parent()->child_count() - 1);
}

// Opening ------------------------------------------------------------------------------

int UIComponent::open_ui_form(std::string asset_name, std::string_view group_name, int,
                              bool pause_covered_ui_form, UserData user_data) {
    if (shut_down_) return -1;
    UIGroup* group = get_ui_group(group_name);
    if (!group) {
        engine::log_error("UI group '" + std::string(group_name) + "' does not exist; open of '" +
                          asset_name + "' refused");
        return -1;
    }
    if (asset_name.empty()) {
        engine::log_error("UI form asset name is empty; open refused");
        return -1;
    }
    // Counted up only after the checks, so a refused open uses no serial id and the first accepted
    // one gets 1.
    const int serial_id = ++serial_;
    loading_.add(serial_id,
                 PendingOpen{serial_id, std::move(asset_name), group, pause_covered_ui_form,
                             std::move(user_data), world().time().unscaled_time});
    return serial_id;
}

// A free pooled instance is enough for an open to go ahead, since open_now reads the template only
// when it has to build a new one. The last callback lets the run notice a shutdown caused by a
// hook or event handler.
void UIComponent::run_pending_opens() {
    loading_.run_ready(
        world(), [this](const PendingOpen& p) { return pool_.has_free(p.asset); },
        [this](PendingOpen&& p, const TemplatePtr& tmpl) { open_now(p, tmpl); },
        [this] { return shut_down_; });
}

// Runs the hooks in the order OnInit (new instances only), OnOpen, then whatever refresh calls
// for, then the success event. Any of these hooks may close the form again, and the remaining
// steps are then skipped.
void UIComponent::open_now(PendingOpen& p, const TemplatePtr& tmpl) {
    // Moves the request into the report, so p must not be used afterwards; each caller returns at
    // once.
    auto fail = [&](const std::string& error) { fail_now({std::move(p), error}); };
    engine::Node* group_node = p.group->node();
    if (!group_node) return fail("the UI group's node is gone");
    UIForm* f = pool_.take_free(p.asset);
    const bool fresh = f == nullptr;
    if (fresh) {
        std::string error;
        engine::Node* n = tmpl->instantiate(world(), group_node, &error);
        if (!n) return fail("the UI form template cannot be built: " + error);
        auto* logic = n->get_component<UIFormLogic>();
        if (!logic) {
            // The node was already built below the group, so it has to be destroyed or it would
            // stay there with no form owning it.
            n->destroy();
            return fail("the UI form template has no UI form logic on its root");
        }
        auto created = std::make_unique<UIForm>();
        created->asset_name_ = p.asset;
        created->node_ = n->ref();
        created->logic_ = logic;
        // The pool owns the instance from here on, open or closed; open_ and the group hold plain
        // pointers.
        f = &pool_.add(std::move(created));
    } else if (f->node()->parent() != group_node) {
        f->node()->set_parent(group_node, false);
    }
    f->serial_id_ = p.serial_id;
    f->group_ = p.group;
    f->pause_covered_ = p.pause_covered;
    f->open_ = true;
    // A reused instance starts with clean flags, so refresh calls no OnResume or OnReveal left
    // over from its previous opening.
    f->paused_ = f->covered_ = false;
    // Stack depths count from 1, so 0 never matches and refresh reports the first depth through
    // OnDepthChanged.
    f->depth_in_group_ = 0;
    open_[p.serial_id] = f;
    p.group->add(*f);
    f->node()->set_active(true);
    UIFormLogic& logic = *f->logic_;
    logic.form_ = f;
    // Looks up the serial id and not just the open flag: if a hook closes the form, the instance
    // may be pooled and reused under another id, and this opening must still count as over.
    auto still_open = [&] {
        auto it = open_.find(p.serial_id);
        return it != open_.end() && it->second == f && alive(*f);
    };

    if (fresh) {
        logic.OnInit(p.user_data);
        if (!still_open()) return;
    }
    logic.available_ = true;
    logic.visible_ = true;
    logic.OnOpen(p.user_data);
    if (!still_open()) return;
    refresh(*p.group);
    if (!still_open()) return;

    if (auto* events = world().service<EventComponent>()) {
        auto args = events->acquire<OpenUIFormSuccessEventArgs>();
        args->serial_id = p.serial_id;
        args->ui_form = f;
        // Unscaled time, so a slowed or stopped game clock does not distort it: requested at 10.0
        // and opened at 10.5 gives 0.5.
        args->duration = static_cast<float>(world().time().unscaled_time - p.requested_at);
        args->user_data = p.user_data;
        events->fire_now(this, std::move(args));
    }
}

// The warning is logged even without an event service; only the event is skipped then.
void UIComponent::fail_now(const FailedOpen& failed) {
    const PendingOpen& p = failed.open;
    engine::log_warning("Open UI form '" + id_text(p.serial_id) + "' ('" + p.asset +
                        "') failed: " + failed.error);
    auto* events = world().service<EventComponent>();
    if (!events) return;
    auto args = events->acquire<OpenUIFormFailureEventArgs>();
    args->serial_id = p.serial_id;
    args->ui_form_asset_name = p.asset;
    args->ui_group_name = p.group->name();
    args->pause_covered_ui_form = p.pause_covered;
    args->error_message = failed.error;
    args->user_data = p.user_data;
    events->fire_now(this, std::move(args));
}

// Closing ------------------------------------------------------------------------------

bool UIComponent::close_ui_form(int serial_id, UserData user_data) {
    // Loading opens are tried first. This path runs no OnClose, queues no close event and does not
    // use the user data.
    if (loading_.cancel(serial_id)) return true;
    UIForm* f = get_ui_form(serial_id);
    if (!f) {
        engine::log_warning("Can not find UI form '" + id_text(serial_id) + "' to close");
        return false;
    }
    close(*f, false, user_data);
    return true;
}

bool UIComponent::close_ui_form(const UIForm& form, UserData user_data) {
    // Compares the instance as well as its serial id, so a form that is already closed is refused
    // here.
    if (!is_valid_ui_form(&form)) {
        engine::log_warning("UI form '" + id_text(form.serial_id()) +
                            "' is not open and cannot be closed");
        return false;
    }
    return close_ui_form(form.serial_id(), std::move(user_data));
}

// Asks for the top form again after each close, because an OnClose hook may close others itself.
// Hooks cannot refill the group meanwhile, as open_ui_form only queues. Each close refreshes the
// group, so a lower form may see OnReveal or OnResume just before its own OnClose.
void UIComponent::close_all_loaded_ui_forms(UserData user_data) {
    for (UIGroup* g : get_all_ui_groups())
        while (UIForm* top = g->current_ui_form()) close(*top, false, user_data);
}

void UIComponent::close_all_loading_ui_forms() {
    loading_.cancel_all();
}

void UIComponent::close(UIForm& f, bool is_shutdown, const UserData& user_data) {
    if (!f.open_) return;
    // The form leaves open_ and its group before OnClose runs, so a hook that closes it again
    // finds nothing to do and queries no longer return it.
    f.open_ = false;
    open_.erase(f.serial_id_);
    UIGroup& group = *f.group_;
    group.remove(f);
    // A form whose node was destroyed from outside is still unlinked and its close event still
    // sent, but its logic must not be touched.
    const bool whole = alive(f);
    if (whole) {
        f.logic_->OnClose(is_shutdown, user_data);
        f.logic_->available_ = false;
        f.logic_->visible_ = false;
        f.node()->set_active(false);
    }
    f.paused_ = f.covered_ = false;
    if (shut_down_) return;  // no refresh, no events, no pool: everything is going away

    refresh(group);
    if (auto* events = world().service<EventComponent>()) {
        auto args = events->acquire<CloseUIFormCompleteEventArgs>();
        args->serial_id = f.serial_id_;
        args->ui_form_asset_name = f.asset_name_;
        args->ui_group_name = group.name();
        args->user_data = user_data;
        events->fire(this, std::move(args));
    }
    // Comes after the event has taken its values from the form. A whole instance goes back to the
    // pool; one without a live node cannot be reused and is dropped.
    if (whole)
        release(f);
    else
        drop_dead_forms();
}

// Stack --------------------------------------------------------------------------------

void UIComponent::refresh(UIGroup& group) {
    // Top down: the top form is uncovered; every form below it is covered; below a form
    // with the pause-covered flag (or in a paused group) every form is paused.
    const std::vector<UIForm*> stack = group.get_all_ui_forms();
    bool pause = group.pause_;
    bool cover = false;
    int depth = static_cast<int>(stack.size());
    // Tested again after a hook whenever more work on the same form follows. The pointer itself
    // stays valid, since removed instances are kept until the next update.
    auto in_group = [&](UIForm* f) { return f->open_ && f->group_ == &group && alive(*f); };
    for (UIForm* f : stack) {
        if (!in_group(f)) continue;
        // In a stack of three the top form gets 3 and the bottom one 1. Forms that have left the
        // group are skipped without using up a number.
        const int d = depth--;
        if (f->depth_in_group_ != d || f->group_depth_seen_ != group.depth_) {
            f->depth_in_group_ = d;
            f->group_depth_seen_ = group.depth_;
            f->logic_->OnDepthChanged(group.depth_, d);
            if (!in_group(f)) continue;
        }
        // Paused forms also count as covered, even the top form of a paused group. For A, B and C
        // from bottom to top, with the pause-covered flag on B: C is uncovered, B is covered but
        // runs, and A is covered and paused.
        if (pause) {
            if (!f->covered_) {
                // Each flag is set before its hook, so a nested refresh started by the hook does
                // not call it a second time.
                f->covered_ = true;
                f->logic_->OnCover();
                if (!in_group(f)) continue;
            }
            if (!f->paused_) {
                f->paused_ = true;
                f->logic_->OnPause();
            }
            continue;
        }
        // Resume comes before reveal, the reverse of cover before pause on the way down.
        if (f->paused_) {
            f->paused_ = false;
            f->logic_->OnResume();
            if (!in_group(f)) continue;
        }
        // Takes effect from the next form down; the flagged form itself keeps running.
        if (f->pause_covered_) pause = true;
        if (cover) {
            if (!f->covered_) {
                f->covered_ = true;
                f->logic_->OnCover();
            }
        } else {
            if (f->covered_) {
                f->covered_ = false;
                f->logic_->OnReveal();
            }
            cover = true;
        }
    }
    // Stack order is drawing order: the top form last among its group's children.
    for (UIForm* f : group.forms_)
        if (engine::Node* n = f->node(); n && n->parent())
            n->set_sibling_index(n->parent()->child_count() - 1);
}

// Finds open forms only, so a loading one gives false. The result stays true even if a hook closes
// the form during the refresh; only OnRefocus is skipped then.
bool UIComponent::refocus_ui_form(int serial_id, UserData user_data) {
    UIForm* f = get_ui_form(serial_id);
    if (!f || !alive(*f)) {
        engine::log_warning("Can not find UI form '" + id_text(serial_id) + "' to refocus");
        return false;
    }
    f->group_->move_to_top(*f);
    refresh(*f->group_);
    if (f->open_ && alive(*f)) f->logic_->OnRefocus(user_data);
    return true;
}

// Pool ---------------------------------------------------------------------------------

void UIComponent::release(UIForm& form) {
    pool_.release(form);
    while (std::unique_ptr<UIForm> oldest = pool_.take_overflow(instance_capacity)) {
        // The logic's back pointer is cleared because the form object it points to is about to be
        // given up.
        if (oldest->logic_ && alive(*oldest)) oldest->logic_->form_ = nullptr;
        if (engine::Node* n = oldest->node()) n->destroy();
        // Not freed here, because a refresh or open_now further up the call stack may still be
        // looking at this form.
        released_.push_back(std::move(oldest));
    }
}

void UIComponent::drop_dead_forms() {
    // Nodes destroyed from outside (a scene teardown, a game object destroying a form's
    // node): forget them without running hooks on their destroyed logic.
    std::vector<UIForm*> dead;
    // Collected first, since removing from the pool while walking its instances would disturb the
    // loop.
    for (auto& f : pool_.instances())
        if (!alive(*f)) dead.push_back(f.get());
    for (UIForm* f : dead) {
        if (f->open_) {
            engine::log_warning("UI form '" + id_text(f->serial_id_) +
                                "' was destroyed outside the UI manager");
            // Done before the refresh so that the form no longer counts as part of its group.
            // Neither OnClose nor a close event follows on this path.
            f->open_ = false;
            open_.erase(f->serial_id_);
            f->group_->remove(*f);
            if (!shut_down_) refresh(*f->group_);
        }
        released_.push_back(pool_.remove(*f));
    }
}

// Queries ------------------------------------------------------------------------------

bool UIComponent::has_ui_form(int serial_id) const {
    return open_.count(serial_id) > 0;
}

bool UIComponent::has_ui_form(std::string_view asset_name) const {
    return get_ui_form(asset_name) != nullptr;
}

UIForm* UIComponent::get_ui_form(int serial_id) const {
    auto it = open_.find(serial_id);
    return it == open_.end() ? nullptr : it->second;
}

// The map is ordered by serial id, so the oldest opening wins: with the asset open as 3 and 7, the
// form of 3 is returned.
UIForm* UIComponent::get_ui_form(std::string_view asset_name) const {
    for (auto& [id, f] : open_)
        if (f->asset_name_ == asset_name) return f;
    return nullptr;
}

std::vector<UIForm*> UIComponent::get_ui_forms(std::string_view asset_name) const {
    std::vector<UIForm*> out;
    for (auto& [id, f] : open_)
        if (f->asset_name_ == asset_name) out.push_back(f);
    return out;
}

std::vector<UIForm*> UIComponent::get_all_loaded_ui_forms() const {
    std::vector<UIForm*> out;
    for (auto& [id, f] : open_) out.push_back(f);
    return out;
}

// Reads the serial id through the pointer, so the instance must still exist. Closing leaves the id
// on the instance but removes it from open_, which is why a pooled form tests false.
bool UIComponent::is_valid_ui_form(const UIForm* form) const {
    if (!form) return false;
    auto it = open_.find(form->serial_id());
    return it != open_.end() && it->second == form;
}

bool UIComponent::is_loading_ui_form(int serial_id) const {
    return loading_.contains(serial_id);
}

bool UIComponent::is_loading_ui_form(std::string_view asset_name) const {
    return loading_.contains_asset(asset_name);
}

std::vector<int> UIComponent::get_all_loading_ui_form_serial_ids() const {
    return loading_.ids();
}

// Frame --------------------------------------------------------------------------------

bool UIComponent::alive(const UIForm& f) const {
    engine::Node* n = f.node();
    return n && !n->is_destroyed();
}

void UIComponent::update() {
    if (shut_down_) return;
    // Instances given up since the last update are freed here, before this update takes any form
    // pointers of its own.
    released_.clear();
    drop_dead_forms();

    // Forms opened by this update get their first OnUpdate at the next one.
    std::vector<std::pair<int, UIForm*>> updating;
    for (UIGroup* g : get_all_ui_groups())
        for (UIForm* f : g->forms_) updating.emplace_back(f->serial_id_, f);

    // Taken into a local because an event handler may start opens that fail, and adding to failed_
    // during the loop would invalidate it.
    std::vector<FailedOpen> failed = std::move(failed_);
    failed_.clear();
    for (const FailedOpen& f : failed) fail_now(f);
    run_pending_opens();

    const float dt = world().time().delta_time;
    const float real_dt = world().time().unscaled_delta_time;
    for (auto& [id, f] : updating) {
        if (shut_down_) return;
        // Earlier hooks in this frame may have closed or paused the form. Matching both id and
        // pointer also skips an instance that was closed and reopened under a new id.
        auto it = open_.find(id);
        if (it == open_.end() || it->second != f || !alive(*f) || f->paused_) continue;
        f->logic_->OnUpdate(dt, real_dt);
    }
}

void UIComponent::shut_down() {
    if (shut_down_) return;
    // Set before anything is closed: it makes close skip the refresh, events and pooling, and
    // makes open_ui_form refuse requests coming from OnClose hooks.
    shut_down_ = true;
    loading_.cancel_all();
    failed_.clear();
    for (UIGroup* g : get_all_ui_groups())
        while (UIForm* top = g->current_ui_form()) close(*top, true, {});
}

void register_ui_components(engine::ComponentRegistry& registry) {
    using Reader = std::function<bool(UIComponent&, const engine::Json&, std::string&)>;
    // "groups": ["UIForm", {"name": "Dialog", "depth": 1}, ...]
    registry.add<UIComponent>("UIComponent")
        .field("groups", Reader([](UIComponent& c, const engine::Json& j, std::string& e) {
                   return read_group_list(
                       j, "depth", 0,
                       [&c](std::string name, int depth, std::string& error) {
                           // Checked here as well so the template reader gets the exact message;
                           // add_ui_group would only log it. What remains for its refusal is a bad
                           // name, which the error below states.
                           if (!depth_in_range(depth)) {
                               error = depth_range_error(name, depth);
                               return false;
                           }
                           if (c.add_ui_group(std::move(name), depth)) return true;
                           error = "duplicate or empty group name";
                           return false;
                       },
                       e);
               }))
        .field("group_helper", &UIComponent::group_helper_type)
        .field("instance_root", &UIComponent::instance_root_path)
        .field("instance_capacity",
               Reader([](UIComponent& c, const engine::Json& j, std::string& e) {
                   int capacity = 0;
                   if (!engine::read_json_value(j, capacity, e)) return false;
                   // Must be caught before the cast, since -1 as a size_t becomes the largest
                   // possible value and the pool would never overflow.
                   if (capacity < 0) {
                       e = "instance_capacity must not be negative";
                       return false;
                   }
                   c.instance_capacity = static_cast<size_t>(capacity);
                   return true;
               }));
    registry.add<UIGroupHelper>("UIGroupHelper");
}

}  // namespace fw
