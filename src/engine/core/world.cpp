/*
 * Runs the node tree and the per-frame schedule. Nodes hang off roots_ as shared pointers, and
 * buried ones are held in graveyard_ until the end of the frame, so code still running on them
 * keeps valid objects. A component passes through register_component, component_state_changed
 * (live) and start_pending (started) before run_hook calls it. Hooks and systems may change the
 * very lists being walked, so those lists are read by index, leave null holes or are checked
 * against a generation counter, and frame() tidies up last.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <atomic>

#include "engine/core/assets.h"
#include "engine/core/memory.h"
#include "engine/core/scenes.h"
#include "engine/core/templates.h"

namespace engine {

World::World()
    : scenes_(std::make_unique<Scenes>(*this)), registry_(std::make_unique<ComponentRegistry>()) {}

// Empties the lists in the body, while all members still exist: hooks_ and caches_ are declared
// after graveyard_, so implicit destruction would take them away before the buried nodes. A
// release still pending is honoured here because no later frame will do it.
World::~World() {
    destroy_all();
    graveyard_.clear();
    dead_components_.clear();
    if (release_memory_) {
        release_memory_ = false;
        release_free_memory();
    }
}

// One counter serves the whole process, and slot_of_type keeps the number it draws in a static. It
// is atomic so that two types first used on different threads cannot draw the same slot.
size_t World::next_type_slot() {
    static std::atomic<size_t> next{0};
    return next++;
}

// A destroyed parent counts as none and the node becomes a root. The reference n stays valid after
// the move, which hands over ownership without moving the node. Activity is derived last because
// it needs parent_.
Node& World::create_node(std::string name, Node* parent) {
    auto node = std::make_shared<Node>(*this, std::move(name));
    Node& n = *node;
    if (parent && !parent->is_destroyed()) {
        n.parent_ = parent;
        parent->children_.push_back(std::move(node));
    } else {
        roots_.push_back(std::move(node));
    }
    n.active_in_hierarchy_ = !n.parent_ || n.parent_->active_in_hierarchy_;
    structure_changed();
    return n;
}

std::vector<Node*> World::root_nodes() const {
    std::vector<Node*> out;
    for (auto& r : roots_) out.push_back(r.get());
    return out;
}

// For "A/B/C" a root named "A" is asked for "B/C". Several roots may share a name: when one lacks
// the rest of the path, the search goes on to the next.
Node* World::find(std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (auto& r : roots_) {
        if (r->name() != first) continue;
        if (slash == std::string_view::npos) return r.get();
        if (Node* n = r->find(path.substr(slash + 1))) return n;
    }
    return nullptr;
}

// Reads back() afresh on every pass, since a destroy may change the list; the loop ends only once
// destroy() has taken every root out of roots_.
void World::destroy_all() {
    while (!roots_.empty()) roots_.back()->destroy();
}

size_t World::node_count() const {
    size_t n = 0;
    std::vector<const Node*> stack;
    for (auto& r : roots_) stack.push_back(r.get());
    while (!stack.empty()) {
        const Node* x = stack.back();
        stack.pop_back();
        ++n;
        for (auto& c : x->children_) stack.push_back(c.get());
    }
    return n;
}

void World::begin_batch() {
    ++batch_depth_;
}

// An unmatched call is ignored, and a nested one only lowers the depth. The list is moved out
// first, so a hook that opens its own batch fills a fresh one. created_ is set before on_created
// because component_state_changed ignores a component without it. Both passes test destroyed_, as
// an earlier hook may have destroyed a later component.
void World::end_batch() {
    if (batch_depth_ == 0 || --batch_depth_ > 0) return;
    std::vector<Component*> batch = std::move(batch_);
    batch_.clear();
    for (Component* c : batch) {
        if (c->destroyed_) continue;
        c->created_ = true;
        c->on_created();
    }
    for (Component* c : batch)
        if (!c->destroyed_) component_state_changed(*c);
}

// Appends without sorting; run_systems sorts before its next run. The new generation tells a run
// in progress that its noted places may be stale.
World::SystemId World::add_system(Phase phase, std::function<void()> fn, int order) {
    const SystemId id = next_system_++;
    systems_.push_back({id, phase, order, std::move(fn)});
    systems_dirty_ = true;
    ++systems_generation_;
    return id;
}

World::SystemId World::add_draw_system(Phase phase, std::function<void()> fn, int order) {
    const SystemId id = add_system(phase, std::move(fn), order);
    // back() is the system just added, because add_system appends and leaves sorting for later.
    systems_.back().draw_only = true;
    return id;
}

// Erasing keeps the others in order, so no new sort is needed, but it shifts their places; the
// generation change makes a run in progress look them up by id.
void World::remove_system(SystemId id) {
    for (auto& s : systems_)
        if (s.id == id) s.fn = nullptr;
    std::erase_if(systems_, [id](const System& s) { return s.id == id; });
    ++systems_generation_;
}

void World::run_systems(Phase phase) {
    if (systems_dirty_) {
        // Stable, so equal orders run as added: orders 0, -5, 0 run as -5, the first 0, the second
        // 0.
        std::stable_sort(systems_.begin(), systems_.end(), [](const System& a, const System& b) {
            if (a.phase != b.phase) return a.phase < b.phase;
            return a.order < b.order;
        });
        systems_dirty_ = false;
    }
    // The phase's systems as they are now: a system may add or remove systems while it
    // runs (one added waits for the next run, one removed is skipped). Their places in
    // the list hold until systems come or go; after that each is found by its id.
    std::vector<std::pair<SystemId, size_t>> ids = std::move(run_buffer_);
    ids.clear();
    for (size_t i = 0; i < systems_.size(); ++i) {
        const System& s = systems_[i];
        if (s.phase == phase && (drawn_ || !s.draw_only)) ids.emplace_back(s.id, i);
    }
    const uint64_t generation = systems_generation_;
    for (auto [id, index] : ids) {
        System* s = generation == systems_generation_ ? &systems_[index] : nullptr;
        if (!s) {
            // A copy of the binding: clang 14 (the fuzz build) cannot capture a binding.
            auto it = std::find_if(systems_.begin(), systems_.end(),
                                   [wanted = id](const System& x) { return x.id == wanted; });
            if (it == systems_.end()) continue;
            s = &*it;
        }
        if (!s->fn) continue;
        // The copy also matters when the system adds another: systems_ may then reallocate and
        // move s->fn during the call.
        auto fn = s->fn;  // the system may remove itself while running
        fn();
    }
    run_buffer_ = std::move(ids);  // kept for the next run: no allocation per phase
}

// Each component joins all three lists and remembers its index in each, which lets drop_hook find
// it without a search.
void World::register_component(Component& c) {
    for (int h = 0; h < kHookCount; ++h) {
        c.hook_slots_[h] = hooks_[h].items.size();
        hooks_[h].items.push_back(&c);
    }
}

// Leaves a hole instead of erasing, which would shift later components under run_hook's index. The
// identity check keeps a second drop from counting the hole twice.
void World::drop_hook(Component& c, Hook hook) {
    HookList& list = hooks_[hook];
    const size_t slot = c.hook_slots_[hook];
    if (slot < list.items.size() && list.items[slot] == &c) {
        list.items[slot] = nullptr;
        ++list.empty_slots;
    }
}

void World::run_hook(Hook hook) {
    // By index: a hook may attach components, which join the end of the list.
    const std::vector<Component*>& items = hooks_[hook].items;
    for (size_t i = 0; i < items.size(); ++i) {
        Component* c = items[i];
        // Tested right before each call, since an earlier hook in this walk may have disabled or
        // removed the component.
        if (!c || !c->live_ || !c->started_ || (c->draw_only_ && !drawn_)) continue;
        switch (hook) {
            case kFixedUpdateHook:
                c->on_fixed_update();
                break;
            case kUpdateHook:
                c->on_update();
                break;
            case kLateUpdateHook:
                c->on_late_update();
                break;
            case kHookCount:
                break;
        }
    }
}

// Between frames only: the lists are walked by index during one.
void World::compact_hooks() {
    for (int h = 0; h < kHookCount; ++h) {
        HookList& list = hooks_[h];
        // Compacts only above 64 holes and above a quarter of the list: with 300 slots, 70 holes
        // stay (280 <= 300) and 80 go (320 > 300). The stored slots must then be rewritten, as
        // drop_hook relies on them.
        if (list.empty_slots <= 64 || list.empty_slots * 4 <= list.items.size()) continue;
        std::erase(list.items, nullptr);
        for (size_t i = 0; i < list.items.size(); ++i) list.items[i]->hook_slots_[h] = i;
        list.empty_slots = 0;
    }
}

void World::unregister_component(Component& c) {
    for (int h = 0; h < kHookCount; ++h) drop_hook(c, static_cast<Hook>(h));
    std::replace(pending_start_.begin(), pending_start_.end(), &c,
                 static_cast<Component*>(nullptr));
}

// Acts on changes only. live_ is set before the hook, so a nested call sees the new state.
// Switching off and on before the start queues the component twice; start_pending's started_ test
// lets only the first entry count.
void World::component_state_changed(Component& c) {
    if (!c.created_) return;
    const bool should = c.is_active_and_enabled();
    if (should && !c.live_) {
        c.live_ = true;
        if (!c.started_) pending_start_.push_back(&c);
        c.on_enable();
    } else if (!should && c.live_) {
        c.live_ = false;
        c.on_disable();
    }
}

// The size is read again each pass, so components enabled by an on_start are started in the same
// call. One that is no longer live is dropped here and queued again when next enabled.
void World::start_pending() {
    for (size_t i = 0; i < pending_start_.size(); ++i) {
        Component* c = pending_start_[i];
        if (!c || c->started_ || !c->live_) continue;
        c->started_ = true;
        c->on_start();
    }
    pending_start_.clear();
}

void World::fixed_step() {
    const float frame_delta = time_.delta_time;
    time_.in_fixed_step = true;
    time_.delta_time = Time::fixed_delta_time;
    run_systems(Phase::FixedPhysics);
    run_hook(kFixedUpdateHook);
    run_systems(Phase::FixedContacts);
    run_systems(Phase::FixedTweens);
    // Advanced after the step's work, so hooks and systems see the time at which the step began.
    time_.fixed_time += Time::fixed_delta_time;
    time_.in_fixed_step = false;
    time_.delta_time = frame_delta;
}

void World::stop_routines_of(Node& node) {
    routines_.stop_all(&node);
    for (auto& c : node.components_) routines_.stop_all(c.get());
    for (auto& ch : node.children_) stop_routines_of(*ch);
}

void World::bury(std::shared_ptr<Node> node) {
    structure_changed();
    graveyard_.push_back(std::move(node));
}

void World::frame(double real_seconds) {
    // A negative time becomes 0 and a 0.5 s stall counts as 1/3 s.
    const double dt = std::clamp(real_seconds, 0.0, 1.0 / 3.0);
    time_.in_frame = true;
    time_.unscaled_delta_time = static_cast<float>(dt);
    time_.unscaled_time += dt;
    time_.delta_time = static_cast<float>(dt * time_.time_scale);
    time_.time += dt * time_.time_scale;

    input_.begin_frame(time_.frame_count);
    run_systems(Phase::Input);

    start_pending();
    // At normal speed a 0.05 s frame runs two steps and carries 0.01 over; the next such frame has
    // 0.06 and runs three. The 1e-7 tolerance keeps rounding from delaying a step that is due.
    fixed_accumulator_ += dt * time_.time_scale;
    int steps = 0;
    constexpr int kMaxStepsPerFrame = 10;
    while (fixed_accumulator_ >= Time::fixed_delta_time - 1e-7 && steps < kMaxStepsPerFrame) {
        fixed_step();
        fixed_accumulator_ -= Time::fixed_delta_time;
        ++steps;
    }
    if (steps == kMaxStepsPerFrame) fixed_accumulator_ = 0;  // too slow: drop the backlog

    run_systems(Phase::Framework);
    // Starts what the fixed steps and Framework systems brought in, so on_start comes before the
    // first on_update; components enabled later wait for the next frame.
    start_pending();
    run_hook(kUpdateHook);
    run_systems(Phase::Tweens);
    routines_.tick();
    run_hook(kLateUpdateHook);
    run_systems(Phase::LateUpdate);
    run_systems(Phase::Render);
    routines_.tick_end_of_frame();
    run_systems(Phase::EndOfFrame);

    // Freeing comes after the last phase that may use these objects and before the release, which
    // can only hand back memory already freed.
    graveyard_.clear();
    dead_components_.clear();
    if (release_memory_) {
        release_memory_ = false;
        release_free_memory();
    }
    compact_hooks();
    ++time_.frame_count;
    time_.in_frame = false;
}

}  // namespace engine
