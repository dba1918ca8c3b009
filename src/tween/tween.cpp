// The manager's core: making, updating, completing and killing tweens and sequences.
#include "tween/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/system_order.h"
#include "engine/core/world.h"
#include "tween/data.h"

namespace tween {
namespace {

// Float frame times add up with small errors; within this a tween counts as at its end.
constexpr double kEpsilon = 1e-6;
// Loop ends that one update may cross one by one (a tiny loop under a long frame).
constexpr int kMaxLoopsPerUpdate = 64;

// Raises `busy` while tween code runs, so that nothing is freed under a running callback.
class Busy {
  public:
    // Counts nested scopes: a callback may call kill() or complete() during an update, and each of
    // those opens its own Busy. Only the scope that brings the count back to 0 runs `on_idle`, so
    // the sweep waits for the outermost one.
    Busy(int& busy, std::function<void()> on_idle) : busy_(busy), on_idle_(std::move(on_idle)) {
        ++busy_;
    }
    ~Busy() {
        if (--busy_ == 0) on_idle_();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

  private:
    int& busy_;
    std::function<void()> on_idle_;
};

}  // namespace

// Registers two systems: one moves the Game and Real clocks once per Tweens phase, the other the
// Fixed clock in its own phase. Both lambdas hold `this`, so the manager must stay at its address
// until the destructor removes them.
TweenManager::TweenManager(engine::World& world, uint32_t seed) : world_(world), rng_(seed) {
    systems_[0] = world_.add_system(
        engine::Phase::Tweens,
        [this] {
            update(Clock::Game, world_.time().delta_time);
            update(Clock::Real, world_.time().unscaled_delta_time);
        },
        engine::system_order::kTweens);
    systems_[1] = world_.add_system(
        engine::Phase::FixedTweens,
        [this] { update(Clock::Fixed, engine::Time::fixed_delta_time); },
        engine::system_order::kFixedTweens);
}

// The systems go first because their lambdas point at this object, and the service entry is
// cleared only if it still names this manager. Records are dropped without calling on_kill.
TweenManager::~TweenManager() {
    world_.remove_system(systems_[0]);
    world_.remove_system(systems_[1]);
    if (world_.service<TweenManager>() == this) world_.set_service<TweenManager>(nullptr);
    // The map holds raw pointers into the records, so it is emptied before they are freed.
    by_id_.clear();
    tweens_.clear();
}

// Making -------------------------------------------------------------------------------------

Tween TweenManager::add(std::unique_ptr<detail::Driver> driver, float seconds) {
    auto d = std::make_unique<Data>();
    d->id = next_id_++;
    // A negative length becomes 0, which go_to treats as finished on the first move.
    d->duration = std::max(0.f, seconds);
    d->driver = std::move(driver);
    // The slot must equal the index in the list, as detach() uses it to find the owning pointer;
    // sweep() keeps it up to date.
    d->slot = tweens_.size();
    by_id_[d->id] = d.get();
    const TweenId id = d->id;
    tweens_.push_back(std::move(d));
    return Tween(this, id);
}

// Sets the node both as target and as link. The target is a bare address used for comparisons by
// kill(), pause() and the like; the link is a reference that ends the tween once the node is
// destroyed.
Tween TweenManager::add_on_node(std::unique_ptr<detail::Driver> driver, float seconds,
                                engine::Node& node) {
    Tween t = add(std::move(driver), seconds);
    Data* d = find(t.id());
    d->target = &node;
    d->links.push_back(node.ref());
    return t;
}

Sequence TweenManager::sequence() {
    Tween t = add(nullptr, 0);
    Data* d = find(t.id());
    d->is_sequence = true;
    // A sequence's ease bends the time of everything inside it, so the usual OutQuad would distort
    // the children's own curves.
    d->ease = Ease::Linear;
    return Sequence(this, t.id());
}

// Looks at the root's killed flag because nested records are never marked themselves. Handles
// therefore go dead at the moment of the kill, even though the record stays in the map until the
// next sweep.
TweenManager::Data* TweenManager::find(TweenId id) const {
    auto it = by_id_.find(id);
    if (it == by_id_.end() || it->second->root().killed) return nullptr;
    return it->second;
}

// Nested records give null, since they are moved only by their sequence and cannot be completed on
// their own.
TweenManager::Data* TweenManager::find_top(TweenId id) const {
    Data* d = find(id);
    return d && !d->parent ? d : nullptr;
}

// Sequences ----------------------------------------------------------------------------------

TweenManager::Data* TweenManager::editable_sequence(TweenId id) {
    Data* s = find(id);
    if (!s || !s->is_sequence) return nullptr;
    // The root is tested, not just this sequence: a change to a nested one alters the length of
    // the sequences around it, which may already be playing.
    if (s->root().started) {
        engine::log_warning("Tween sequence already started: it can no longer be changed");
        return nullptr;
    }
    return s;
}

TweenManager::Data* TweenManager::take_for_sequence(TweenId seq, const Tween& child) {
    Data* s = editable_sequence(seq);
    // An id means something only within its own manager, so a handle from another one is refused
    // before the lookup.
    Data* c = child.manager_ == this ? find(child.id_) : nullptr;
    if (!s || !c) return nullptr;
    // The last test stops a sequence from being put into itself or into one nested inside it,
    // which would make an ownership cycle.
    if (c->parent || c->started || c == &s->root()) {
        engine::log_warning(
            "Tween not added to the sequence: it has started or already sits in a sequence");
        return nullptr;
    }
    return c;
}

// Takes ownership of the item and lengthens the sequence to cover it: a 0.5 second child with 2
// loops inserted at 1 ends at 2. The child's length is read at this point, so its loops have to be
// set before it is added.
void TweenManager::add_item(Data& seq, Item item) {
    if (item.tween) {
        Data& c = *item.tween;
        c.parent = &seq;
        seq.duration = std::max(seq.duration, item.at + c.length());
    } else {
        seq.duration = std::max(seq.duration, item.at);
    }
    // upper_bound places the item behind those with the same time, so items at equal times play in
    // the order they were added.
    auto pos = std::upper_bound(seq.items.begin(), seq.items.end(), item.at,
                                [](double at, const Item& i) { return at < i.at; });
    seq.items.insert(pos, std::move(item));
    // A nested sequence that grows lengthens the sequences around it.
    for (Data* s = &seq; s->parent; s = s->parent)
        for (const Item& i : s->parent->items)
            if (i.tween.get() == s)
                s->parent->duration = std::max(s->parent->duration, i.at + s->length());
}

// Only the owning pointer moves; the record keeps its address, so the entry in by_id_ and existing
// handles go on working. The slot is not erased, as that would shift the others and upset an
// update in progress.
std::unique_ptr<TweenManager::Data> TweenManager::detach(Data& child) {
    return std::move(tweens_[child.slot]);  // leaves an empty slot, dropped by the next sweep
}

// Places the tween at the current end and remembers that time for join(). Appending A (1 s) and B
// (2 s) puts them at 0 and 1; joining C then starts it at 1 too, beside B.
Sequence& Sequence::append(const Tween& tween) {
    if (!manager_) return *this;
    auto* c = manager_->take_for_sequence(id_, tween);
    if (!c) return *this;
    auto* s = manager_->find(id_);
    const double at = s->duration;
    s->last_at = at;
    manager_->add_item(*s, {at, manager_->detach(*c), {}});
    return *this;
}

// Starts with the tween last appended or inserted, or at 0 if there is none. Callbacks and
// intervals leave that time unchanged.
Sequence& Sequence::join(const Tween& tween) {
    if (!manager_) return *this;
    auto* c = manager_->take_for_sequence(id_, tween);
    if (!c) return *this;
    auto* s = manager_->find(id_);
    manager_->add_item(*s, {s->last_at, manager_->detach(*c), {}});
    return *this;
}

// A time beyond the current end leaves a gap, and a later append() follows whatever then ends
// last.
Sequence& Sequence::insert(float seconds, const Tween& tween) {
    if (!manager_) return *this;
    auto* c = manager_->take_for_sequence(id_, tween);
    if (!c) return *this;
    auto* s = manager_->find(id_);
    s->last_at = std::max(0.f, seconds);
    manager_->add_item(*s, {s->last_at, manager_->detach(*c), {}});
    return *this;
}

Sequence& Sequence::append_interval(float seconds) {
    if (!manager_) return *this;
    // No item is stored for the gap; a longer duration is enough, because the next append() starts
    // there.
    if (auto* s = manager_->editable_sequence(id_)) s->duration += std::max(0.f, seconds);
    return *this;
}

Sequence& Sequence::append_callback(Callback fn) {
    if (!manager_) return *this;
    if (auto* s = manager_->editable_sequence(id_))
        manager_->add_item(*s, {s->duration, nullptr, std::move(fn)});
    return *this;
}

// Goes in front of the other items at time 0 and shifts nothing. Of several prepended callbacks,
// the one added last runs first.
Sequence& Sequence::prepend_callback(Callback fn) {
    if (!manager_) return *this;
    if (auto* s = manager_->editable_sequence(id_))
        s->items.insert(s->items.begin(), TweenManager::Item{0, nullptr, std::move(fn)});
    return *this;
}

Sequence& Sequence::insert_callback(float seconds, Callback fn) {
    if (!manager_) return *this;
    if (auto* s = manager_->editable_sequence(id_))
        manager_->add_item(*s, {std::max(0.f, seconds), nullptr, std::move(fn)});
    return *this;
}

// Updating -----------------------------------------------------------------------------------

void TweenManager::update(Clock clock, float seconds) {
    // Opened before the loop so that records killed on the way are only marked; the list neither
    // shrinks nor changes order until the pass is over.
    Busy busy(busy_, [this] { sweep(); });
    const double dt = std::max(0.f, seconds);
    // Tweens made by callbacks during this pass wait for the next one.
    const size_t count = tweens_.size();
    for (size_t i = 0; i < count; ++i) {
        // Fetched by index each time because a callback that makes a tween may reallocate the
        // list. The record itself lies on the heap and does not move. An empty slot was taken into
        // a sequence.
        Data* t = tweens_[i].get();
        if (t && !t->killed && t->clock == clock) advance(*t, dt);
    }
}

// One destroyed node is enough to end the tween; a record without links passes.
bool TweenManager::links_alive(const Data& t) const {
    for (const auto& ref : t.links) {
        auto node = ref.lock();
        if (!node || node->is_destroyed()) return false;
    }
    return true;
}

void TweenManager::fire(Data& t, Callback Data::*which) {
    // Moved out while it runs, so a callback that replaces itself cannot free the running one.
    Callback fn = std::move(t.*which);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly for the
    // test below to tell whether the callback installed a new one.
    t.*which = nullptr;
    if (!fn) return;
    fn();
    // Put back for the next call, as on_update runs repeatedly and a nested on_complete runs again
    // after a rewind. A replacement set meanwhile is kept.
    if (!(t.*which)) t.*which = std::move(fn);
}

// Moves one top-level record by a time step: checks its links, waits out the delay, starts it,
// then lets go_to do the work.
void TweenManager::advance(Data& t, double seconds) {
    if (t.killed || t.done || !t.playing) return;
    if (!links_alive(t)) {
        kill_now(t);
        return;
    }
    // While this is above 0, complete_now() just leaves a request, so a callback cannot re-enter
    // go_to on the same record.
    ++t.updating;
    double dt = seconds;
    bool ready = t.started;
    if (!ready) {
        t.delay_elapsed += dt;
        if (t.delay_elapsed >= t.delay - kEpsilon) {
            // Time left over from the delay counts as movement: with a delay of 0.5, a step of 0.2
            // taken at 0.4 starts the tween and moves it by 0.1.
            dt = std::max(0.0, t.delay_elapsed - t.delay);
            start(t);
            // start() may have killed the record, through a dead link or a kill in on_start.
            ready = !t.killed;
        }
    }
    if (ready) go_to(t, t.elapsed + dt);
    --t.updating;
    // Handled only after `updating` has dropped again; otherwise complete_now() would merely renew
    // the request.
    if (t.complete_requested && !t.killed) {
        t.complete_requested = false;
        complete_now(t);
    }
}

// Also used for nested tweens, where a dead link ends the whole sequence through its root.
void TweenManager::start(Data& t) {
    if (!links_alive(t)) {
        kill_now(t.root());
        return;
    }
    // Set before on_start runs, so that callback already finds the sequence closed to changes.
    t.started = true;
    // The start value is read here, at the last moment, so a tween continues from where earlier
    // ones left the object. It is read once and reused by later loops.
    if (t.driver) t.driver->capture();
    fire(t, &Data::on_start);
}

// Moves a record to an absolute time over all its loops, forwards or backwards, and is used for
// top-level and nested records alike. The time is split into a loop number and a fraction: with a
// duration of 2 and 3 loops, 5 seconds gives loop 2 and u = 0.5. The eased fraction then goes to
// the driver or becomes the position within the sequence.
void TweenManager::go_to(Data& t, double target) {
    Data& root = t.root();
    bool at_end = false;
    int64_t loop = 0;
    double u = 1;
    // A record without length is at its end at once, even with endless loops; the branch also
    // avoids dividing by zero.
    if (t.duration <= kEpsilon) {
        at_end = true;
        loop = t.loop_count() - 1;
        t.elapsed = 0;
    } else {
        const double full = t.infinite() ? std::numeric_limits<double>::infinity() : t.length();
        if (target >= full - kEpsilon) {
            at_end = true;
            target = full;
            // The last loop is named directly and u stays 1, as flooring the full time would give
            // one loop too many: 6 / 2 is 3, but the last index is 2.
            loop = t.loop_count() - 1;
        } else {
            target = std::max(0.0, target);
            loop = static_cast<int64_t>(std::floor(target / t.duration));
            u = (target - static_cast<double>(loop) * t.duration) / t.duration;
        }
        t.elapsed = target;
    }
    // Time is mirrored before easing, so the way back retraces the same curve. After 2 yoyo loops
    // the last index is 1, u becomes 0 and the value ends at its start.
    if (t.loop_type == LoopType::Yoyo && loop % 2 == 1) u = 1 - u;
    const float progress = evaluate(t.ease, static_cast<float>(u), t.overshoot, t.period);

    if (t.is_sequence) {
        const double pos = progress * t.duration;
        int crossed = 0;
        // Each loop end in between is played up to its edge, so callbacks and children there are
        // not skipped. With a restarting duration of 1, going from 0.9 to 2.2 plays to 1, rewinds,
        // plays a full loop, rewinds, and ends at 0.2. Loops beyond the limit are jumped over.
        while (t.seq_loop < loop && crossed++ < kMaxLoopsPerUpdate) {
            const bool backward = t.loop_type == LoopType::Yoyo && t.seq_loop % 2 == 1;
            play_sequence(t, t.seq_pos, backward ? 0 : t.duration);
            if (root.killed) return;
            ++t.seq_loop;
            if (t.loop_type == LoopType::Restart) rewind_sequence(t);
        }
        t.seq_loop = loop;  // also when going back into an earlier loop (a yoyo parent)
        play_sequence(t, t.seq_pos, pos);
        if (root.killed) return;
    } else {
        // Checked again because a nested tween has links of its own, which advance() did not look
        // at, and on_start may have destroyed the node.
        if (!links_alive(t)) {
            kill_now(root);
            return;
        }
        if (t.driver) t.driver->apply(progress);
    }

    fire(t, &Data::on_update);
    if (root.killed) return;
    // Cleared whenever the record is moved off its end, so a nested tween taken back by a yoyo
    // parent can complete again.
    if (!at_end) {
        t.done = false;
    } else if (!t.done) {
        // Set before the callbacks, so a complete() called from on_complete returns at once.
        t.done = true;
        // A nested record only reports its end and stays alive, because its sequence may play it
        // again; a top-level one is killed.
        if (t.parent)
            fire(t, &Data::on_complete);
        else
            finish(t);
    }
}

// Plays the items between two positions. Forwards, callbacks fire in the range (from, to];
// backwards, in [to, from). A callback at 1 thus fires once when playing 0 to 1 and then 1 to 2,
// and one at a yoyo's turning point is not repeated on the way back.
void TweenManager::play_sequence(Data& s, double from, double to) {
    Data& root = s.root();
    if (to >= from) {
        for (auto& item : s.items) {
            if (item.at > to) break;  // sorted: nothing later is reached
            if (!item.tween) {
                if (from < item.at || (from < 0 && item.at <= 0)) {
                    if (item.callback) item.callback();
                    if (root.killed) return;
                }
                continue;
            }
            Data& c = *item.tween;
            // Limited to the child's length, so a child whose time has passed is carried to its
            // exact end and then left alone, its elapsed time being equal to this value.
            const double local = std::min(to - item.at, c.length());
            if (!c.started) {
                // A child just started goes on to go_to even at local time 0, so that one without
                // length still completes.
                start(c);
                if (root.killed) return;
            } else if (c.elapsed == local) {
                continue;  // nothing moved
            }
            go_to(c, local);
            if (root.killed) return;
        }
    } else {
        // Later items are taken back first, so when two children animate the same value, the
        // earlier one writes last and its start value remains.
        for (auto it = s.items.rbegin(); it != s.items.rend(); ++it) {
            Item& item = *it;
            if (!item.tween) {
                if (to <= item.at && item.at < from && item.callback) {
                    item.callback();
                    if (root.killed) return;
                }
                continue;
            }
            Data& c = *item.tween;
            if (!c.started) continue;
            // A position before the child's start gives 0, which returns it to its start value.
            const double local = std::clamp(to - item.at, 0.0, c.length());
            if (c.elapsed == local) continue;
            go_to(c, local);
            if (root.killed) return;
        }
    }
    s.seq_pos = to;
}

// Puts the children back to their start for the next loop without firing callbacks, by applying
// progress 0 directly. They stay started, so start values are not captured again. Reverse order
// leaves the earliest child's start value on a shared property.
void TweenManager::rewind_sequence(Data& s) {
    for (auto it = s.items.rbegin(); it != s.items.rend(); ++it) {
        if (!it->tween || !it->tween->started) continue;
        Data& c = *it->tween;
        if (c.is_sequence) {
            rewind_sequence(c);
            c.seq_loop = 0;
        } else if (c.driver && links_alive(c)) {
            c.driver->apply(0);
        }
        c.elapsed = 0;
        // Without this the child's on_complete would fire in the first loop only.
        c.done = false;
    }
    // Back before the start, so callbacks at 0 fire again in the next loop.
    s.seq_pos = -1;
}

void TweenManager::finish(Data& t) {
    // Runs before the kill, so on_complete comes ahead of on_kill and the handle still works
    // inside it.
    fire(t, &Data::on_complete);
    kill_now(t);
}

// Jumps to the end, skipping any remaining delay. Endless tweens have no end and are left
// unchanged.
void TweenManager::complete_now(Data& t) {
    if (t.killed || t.done || t.infinite()) return;
    if (t.updating > 0) {
        t.complete_requested = true;  // finished at the end of the running update
        return;
    }
    ++t.updating;
    if (!t.started) start(t);
    // go_to limits the huge target to the full length and then finishes and kills the record.
    if (!t.killed) go_to(t, std::numeric_limits<double>::max());
    --t.updating;
}

void TweenManager::fire_nested_kills(Data& s) {
    for (auto& item : s.items) {
        if (!item.tween) continue;
        fire(*item.tween, &Data::on_kill);
        if (item.tween->is_sequence) fire_nested_kills(*item.tween);
    }
}

void TweenManager::kill_now(Data& t) {
    if (t.killed) return;
    // Marked first, so a kill() from inside on_kill finds nothing to do. Freeing the record is
    // left to sweep(), since its code may still be running.
    t.killed = true;
    fire(t, &Data::on_kill);
    if (t.is_sequence) fire_nested_kills(t);
}

// Removes the ids of a record and everything nested in it; it must run before the record is freed,
// or the map would keep dangling pointers.
void TweenManager::forget(Data& t) {
    by_id_.erase(t.id);
    for (auto& item : t.items)
        if (item.tween) forget(*item.tween);
}

// Closes the gaps in place and keeps the order. From A, a killed B and C, C moves to index 1 and
// the list shrinks to 2. It runs only when no Busy scope is open.
void TweenManager::sweep() {
    size_t out = 0;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        auto& p = tweens_[i];
        if (!p) continue;  // moved into a sequence
        if (p->killed) {
            forget(*p);
            continue;
        }
        p->slot = out;
        if (out != i) tweens_[out] = std::move(p);
        ++out;
    }
    tweens_.resize(out);
}

// By target ----------------------------------------------------------------------------------

int TweenManager::kill(const void* target, bool complete) {
    Busy busy(busy_, [this] { sweep(); });
    // Ids are collected first because callbacks may add tweens, which can reallocate the list, or
    // kill others, which find_top() then filters out. Only top-level records are compared, and a
    // null target matches those never given one.
    std::vector<TweenId> ids;
    for (auto& t : tweens_)
        if (t && !t->killed && t->target == target) ids.push_back(t->id);
    for (TweenId id : ids)
        if (Data* t = find_top(id)) {
            if (complete && !t->infinite())
                complete_now(*t);
            else
                kill_now(*t);
        }
    // Counts the records matched at the outset, including any that a callback ended before their
    // turn.
    return static_cast<int>(ids.size());
}

int TweenManager::complete(const void* target) {
    Busy busy(busy_, [this] { sweep(); });
    std::vector<TweenId> ids;
    for (auto& t : tweens_)
        if (t && !t->killed && !t->infinite() && t->target == target) ids.push_back(t->id);
    for (TweenId id : ids)
        if (Data* t = find_top(id)) complete_now(*t);
    return static_cast<int>(ids.size());
}

// No callback runs here, so the list can be walked directly without a Busy scope.
int TweenManager::pause(const void* target) {
    int n = 0;
    for (auto& t : tweens_)
        if (t && !t->killed && t->target == target) {
            t->playing = false;
            ++n;
        }
    return n;
}

int TweenManager::play(const void* target) {
    int n = 0;
    for (auto& t : tweens_)
        if (t && !t->killed && t->target == target) {
            t->playing = true;
            ++n;
        }
    return n;
}

// A tween waiting out its delay counts, a paused one does not.
bool TweenManager::is_tweening(const void* target) const {
    for (auto& t : tweens_)
        if (t && !t->killed && !t->done && t->playing && t->target == target) return true;
    return false;
}

int TweenManager::kill_all(bool complete) {
    Busy busy(busy_, [this] { sweep(); });
    // Tweens that callbacks create during this call are not in the list and survive it.
    std::vector<TweenId> ids;
    for (auto& t : tweens_)
        if (t && !t->killed) ids.push_back(t->id);
    for (TweenId id : ids)
        if (Data* t = find_top(id)) {
            if (complete && !t->infinite())
                complete_now(*t);
            else
                kill_now(*t);
        }
    return static_cast<int>(ids.size());
}

size_t TweenManager::active_count() const {
    size_t n = 0;
    for (auto& t : tweens_)
        if (t && !t->killed) ++n;
    return n;
}

// Handles ------------------------------------------------------------------------------------

bool Tween::is_active() const {
    return manager_ && manager_->find(id_);
}

bool Tween::is_playing() const {
    if (!manager_) return false;
    const auto* d = manager_->find(id_);
    // Pausing acts on the root, so a nested tween reports the state of its whole sequence.
    return d && d->root().playing && !d->root().done;
}

float Tween::duration() const {
    const auto* d = manager_ ? manager_->find(id_) : nullptr;
    return d ? static_cast<float>(d->duration) : 0.f;
}

float Tween::elapsed() const {
    const auto* d = manager_ ? manager_->find(id_) : nullptr;
    return d ? static_cast<float>(d->elapsed) : 0.f;
}

// Overshoot and period are overwritten on each call, so values from an earlier call do not carry
// over.
Tween& Tween::set_ease(Ease ease, float overshoot, float period) {
    if (auto* d = manager_ ? manager_->find(id_) : nullptr) {
        d->ease = ease;
        d->overshoot = overshoot;
        d->period = period;
    }
    return *this;
}

Tween& Tween::set_delay(float seconds) {
    if (auto* d = manager_ ? manager_->find(id_) : nullptr)
        if (!d->started) d->delay = std::max(0.f, seconds);
    return *this;
}

Tween& Tween::set_loops(int count, LoopType type) {
    if (auto* d = manager_ ? manager_->find(id_) : nullptr) {
        // Every negative count is stored as -1 for endless; 0 is kept but plays as one loop.
        d->loops = count < 0 ? -1 : count;
        d->loop_type = type;
    }
    return *this;
}

Tween& Tween::set_clock(Clock clock) {
    // Only the clock of a top-level record is consulted; nested tweens follow their sequence.
    if (auto* d = manager_ ? manager_->find(id_) : nullptr) d->clock = clock;
    return *this;
}

Tween& Tween::set_target(const void* target) {
    if (auto* d = manager_ ? manager_->find(id_) : nullptr) d->target = target;
    return *this;
}

Tween& Tween::set_link(engine::Node& node) {
    // Links add up, and the loss of one of the nodes ends the tween.
    if (auto* d = manager_ ? manager_->find(id_) : nullptr) d->links.push_back(node.ref());
    return *this;
}

Tween& Tween::on_start(Callback fn) {
    if (auto* d = manager_ ? manager_->find(id_) : nullptr) d->on_start = std::move(fn);
    return *this;
}

Tween& Tween::on_update(Callback fn) {
    if (auto* d = manager_ ? manager_->find(id_) : nullptr) d->on_update = std::move(fn);
    return *this;
}

Tween& Tween::on_complete(Callback fn) {
    if (auto* d = manager_ ? manager_->find(id_) : nullptr) d->on_complete = std::move(fn);
    return *this;
}

Tween& Tween::on_kill(Callback fn) {
    if (auto* d = manager_ ? manager_->find(id_) : nullptr) d->on_kill = std::move(fn);
    return *this;
}

void Tween::pause() {
    if (auto* d = manager_ ? manager_->find(id_) : nullptr) d->root().playing = false;
}

void Tween::play() {
    if (auto* d = manager_ ? manager_->find(id_) : nullptr) d->root().playing = true;
}

void Tween::complete() {
    if (!manager_) return;
    // The manager is copied out because a callback may destroy this handle before the scope
    // closes.
    auto* m = manager_;
    Busy busy(m->busy_, [m] { m->sweep(); });
    if (auto* d = m->find_top(id_)) m->complete_now(*d);
}

void Tween::kill(bool complete) {
    if (!manager_) return;
    auto* m = manager_;
    Busy busy(m->busy_, [m] { m->sweep(); });
    auto* d = m->find(id_);
    if (!d) return;
    auto& root = d->root();
    // Only a top-level record can be completed. Through a nested handle the whole sequence is
    // killed where it stands, even when completion was asked for.
    if (complete && d == &root && !root.infinite())
        m->complete_now(root);
    else
        m->kill_now(root);
}

}  // namespace tween
