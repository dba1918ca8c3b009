#pragma once
// The tweening engine: values that move from where they are to an end value over time.
//
//   auto& tweens = *world.service<tween::TweenManager>();
//   tweens.move(node, {0, 1, 0}, 0.5f).set_ease(tween::Ease::Linear).on_complete([] { ... });
//   tweens.fade([&] { return group.alpha(); }, [&](float a) { group.set_alpha(a); }, 1, 0.4f)
//       .set_clock(tween::Clock::Real)   // goes on under a pause
//       .set_target(this);               // killed with tweens.kill(this)
//   tween::Sequence s = tweens.sequence();
//   s.append(tweens.scale(node, 1.5f, 0.2f)).join(tweens.move(node, {}, 0.2f))
//    .append_interval(1).append_callback([] { ... });
//
// A tween starts at the first update of its clock after it was made (after its delay): only
// then it reads its start value, so a tween made now and appended behind another starts from
// where the earlier one ended. It completes at the update in which its time is over, writes
// its end value, calls on-complete and is then gone (killed). Tweens of the same clock update
// in the order they were made; tweens made during an update first move at the next one.
//
// Handles (Tween, Sequence) are small values: an id and the manager. A handle of a tween that
// is gone is inert: every call on it does nothing. Handles must not outlive their manager.
//
// Any callback may kill or complete any tween (itself, its sequence, others, every tween of a
// target) and make new ones.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node.h"
#include "tween/driver.h"
#include "tween/ease.h"

namespace engine {
class World;
}

namespace tween {

// The clock a tween runs on.
enum class Clock {
    Game,   // scaled game time (default): freezes at time scale 0
    Real,   // unscaled real time: goes on under a pause
    Fixed,  // the fixed step, 0.02 s of game time per step, next to physics
};

enum class LoopType {
    Restart,  // every loop starts again from the start value
    Yoyo,     // every second loop runs backwards, from the end value to the start
};

enum class RotateMode {
    Fast,           // the shortest way to the end rotation (never more than 180 degrees)
    FastBeyond360,  // each Euler angle moves by end - start as given: 0 -> 720 spins twice
};

enum class Space { World, Local };
enum class Axis { X, Y, Z };

using TweenId = uint64_t;
using Callback = std::function<void()>;

class TweenManager;

// A handle to a tween or a sequence. Setters return the handle for chaining.
class Tween {
  public:
    Tween() = default;

    TweenId id() const { return id_; }
    // True from its making until it completes or is killed (also when its node died).
    bool is_active() const;
    // Active and not paused; waiting out its delay counts as playing.
    bool is_playing() const;
    // Seconds of one loop, without the delay; 0 when gone.
    float duration() const;
    // Seconds played so far over all loops, without the delay; 0 when gone.
    float elapsed() const;

    // The curve of every loop. Tweens default to Ease::OutQuad, sequences to Ease::Linear
    // (a sequence's ease bends the time of everything in it).
    Tween& set_ease(Ease ease, float overshoot = kDefaultOvershoot, float period = 0);
    // Seconds to wait (on its clock) before starting; only once, not per loop. Only before it
    // started; ignored inside a sequence.
    Tween& set_delay(float seconds);
    // Plays `count` loops; -1 loops for ever (it then never completes by itself, and
    // complete() does nothing). 0 and 1 both play once. Inside a sequence -1 counts as 1;
    // set it before the tween goes into a sequence, which measures it then.
    Tween& set_loops(int count, LoopType type = LoopType::Restart);
    // Ignored inside a sequence (the sequence's clock counts).
    Tween& set_clock(Clock clock);
    // The owner that kill/complete/pause/play(target) find; node tweens default to the node.
    Tween& set_target(const void* target);
    // Ties the tween to a node: when the node is destroyed the tween is killed (on-kill runs,
    // on-complete does not) before it writes anything. Node tweens are linked to their node.
    Tween& set_link(engine::Node& node);

    // Each replaces the earlier callback of its kind.
    Tween& on_start(Callback fn);     // once, when it starts (after the delay)
    Tween& on_update(Callback fn);    // after every update that moved it
    Tween& on_complete(Callback fn);  // once, when its last loop ends (or complete())
    Tween& on_kill(Callback fn);      // once, when it is gone for any reason

    void pause();
    void play();
    // Jumps to the end (a sequence runs the callbacks it skips), calls on-complete, and the
    // tween is gone. Does nothing for infinite loops or inside a sequence.
    void complete();
    // The tween is gone; with `complete` it first completes as above. Inside a sequence,
    // kills the whole sequence.
    void kill(bool complete = false);

  protected:
    friend class TweenManager;
    Tween(TweenManager* manager, TweenId id) : manager_(manager), id_(id) {}
    TweenManager* manager_ = nullptr;
    TweenId id_ = 0;
};

// A timeline of tweens, intervals and callbacks. Build it before its first update: once it
// has started, or for tweens that have started or sit in another sequence, the building calls
// log a warning and do nothing. A tween put into a sequence is driven by it alone.
class Sequence : public Tween {
  public:
    Sequence() = default;

    // At the end of the timeline.
    Sequence& append(const Tween& tween);
    // At the start time of the tween that was appended, joined or inserted last (0 if none).
    Sequence& join(const Tween& tween);
    // At `seconds` from the start; may lengthen the timeline.
    Sequence& insert(float seconds, const Tween& tween);
    Sequence& append_interval(float seconds);
    Sequence& append_callback(Callback fn);
    // At time 0, before anything else at time 0.
    Sequence& prepend_callback(Callback fn);
    Sequence& insert_callback(float seconds, Callback fn);

    // Tween's setters, returning the sequence.
    Sequence& set_ease(Ease ease, float overshoot = kDefaultOvershoot, float period = 0) {
        Tween::set_ease(ease, overshoot, period);
        return *this;
    }
    Sequence& set_delay(float seconds) {
        Tween::set_delay(seconds);
        return *this;
    }
    Sequence& set_loops(int count, LoopType type = LoopType::Restart) {
        Tween::set_loops(count, type);
        return *this;
    }
    Sequence& set_clock(Clock clock) {
        Tween::set_clock(clock);
        return *this;
    }
    Sequence& set_target(const void* target) {
        Tween::set_target(target);
        return *this;
    }
    Sequence& set_link(engine::Node& node) {
        Tween::set_link(node);
        return *this;
    }
    Sequence& on_start(Callback fn) {
        Tween::on_start(std::move(fn));
        return *this;
    }
    Sequence& on_update(Callback fn) {
        Tween::on_update(std::move(fn));
        return *this;
    }
    Sequence& on_complete(Callback fn) {
        Tween::on_complete(std::move(fn));
        return *this;
    }
    Sequence& on_kill(Callback fn) {
        Tween::on_kill(std::move(fn));
        return *this;
    }

  private:
    friend class TweenManager;
    Sequence(TweenManager* manager, TweenId id) : Tween(manager, id) {}
};

// Owns and updates every tween of a world. Made by whoever owns the world, which also sets it
// as the world's service (world.set_service<tween::TweenManager>(&manager)). It adds itself as
// world systems: Phase::Tweens (game-time tweens, then real-time ones) and Phase::FixedTweens
// (fixed-step tweens). The world must outlive it. Durations are seconds of the tween's clock;
// a duration of 0 or less completes at the first update.
class TweenManager {
  public:
    // `seed` starts the random generator of shakes (so runs can be repeated).
    explicit TweenManager(engine::World& world, uint32_t seed = 1);
    // Drops every tween without calling any callback.
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Values through a getter and a setter -----------------------------------------------
    // T (float, int, Vec2, Vec3, Vec4 or Color) is the type of `end`: pass 1.0f, not 1, for
    // a float. The getter is read once at the start.
    template <class T>
    Tween to(std::type_identity_t<std::function<T()>> getter,
             std::type_identity_t<std::function<void(T)>> setter, T end, float seconds) {
        return add(
            std::make_unique<detail::ValueDriver<T>>(std::move(getter), std::move(setter), end),
            seconds);
    }
    // From `from` to `end`, each step given to `on_value` (counters, progress texts).
    template <class T>
    Tween value(T from, T end, float seconds,
                std::type_identity_t<std::function<void(T)>> on_value) {
        return to<T>([from] { return from; }, std::move(on_value), end, seconds);
    }
    // A colour (widget, material, sprite...).
    Tween color(std::function<engine::Color()> getter, std::function<void(engine::Color)> setter,
                engine::Color end, float seconds);
    // An alpha value 0..1 on its own (a canvas group).
    Tween fade(std::function<float()> getter, std::function<void(float)> setter, float end,
               float seconds);
    // The alpha of a colour; its r, g, b are read at every step and left alone.
    Tween fade_color(std::function<engine::Color()> getter,
                     std::function<void(engine::Color)> setter, float end_alpha, float seconds);

    // Nodes: targeted at and linked to the node ------------------------------------------
    // Position in metres, world or local (relative to the parent).
    Tween move(engine::Node& node, const engine::Vec3& end, float seconds,
               Space space = Space::World);
    // One axis of the position; the other two are left as they are at every step.
    Tween move_axis(engine::Node& node, Axis axis, float end, float seconds,
                    Space space = Space::World);
    // To Euler angles in degrees (x pitch, y yaw, z roll), world or local.
    Tween rotate(engine::Node& node, const engine::Vec3& end_degrees, float seconds,
                 RotateMode mode = RotateMode::Fast, Space space = Space::World);
    // Local scale.
    Tween scale(engine::Node& node, const engine::Vec3& end, float seconds);
    Tween scale(engine::Node& node, float uniform_end, float seconds);
    // Shakes the local position around where it is at the start and ends there: `vibrato`
    // moves per second, each of at most `strength` metres, each turned from the reverse of
    // the previous one by up to `randomness` degrees (0..180); with `fade_out` the moves
    // shrink to nothing by the end. Linear ease by default. Uses the manager's generator.
    Tween shake_position(engine::Node& node, float seconds, float strength, int vibrato = 10,
                         float randomness = 90, bool fade_out = true);

    // An empty sequence (Ease::Linear, no target).
    Sequence sequence();

    // By target (top-level tweens and sequences, not the tweens inside sequences) ---------
    // Returns how many tweens it found.
    int kill(const void* target, bool complete = false);
    int complete(const void* target);
    int pause(const void* target);
    int play(const void* target);
    // Whether any tween of `target` is active and not paused.
    bool is_tweening(const void* target) const;
    int kill_all(bool complete = false);
    // Top-level tweens and sequences that are active.
    size_t active_count() const;

    void seed(uint32_t seed) { rng_.seed(seed); }
    std::mt19937& random() { return rng_; }

    // Moves every tween of `clock` by `seconds` of that clock. The world systems call it;
    // tests may call it directly.
    void update(Clock clock, float seconds);

  private:
    friend class Tween;
    friend class Sequence;
    struct Data;
    struct Item;

    Tween add(std::unique_ptr<detail::Driver> driver, float seconds);
    Tween add_on_node(std::unique_ptr<detail::Driver> driver, float seconds, engine::Node& node);
    Data* find(TweenId id) const;
    Data* find_top(TweenId id) const;  // only when not inside a sequence
    Data* editable_sequence(TweenId id);
    Data* take_for_sequence(TweenId seq, const Tween& child);
    void add_item(Data& seq, Item item);
    std::unique_ptr<Data> detach(Data& child);

    void advance(Data& t, double seconds);
    void start(Data& t);
    void go_to(Data& t, double elapsed);
    void play_sequence(Data& s, double from, double to);
    void rewind_sequence(Data& s);
    bool links_alive(const Data& t) const;
    void finish(Data& t);
    void complete_now(Data& t);
    void kill_now(Data& t);
    void fire_nested_kills(Data& sequence);
    void fire(Data& t, Callback Data::*which);
    void sweep();
    void forget(Data& t);

    engine::World& world_;
    int systems_[2] = {0, 0};
    std::vector<std::unique_ptr<Data>> tweens_;  // top-level, in making order
    std::unordered_map<TweenId, Data*> by_id_;   // every live tween, nested ones too
    TweenId next_id_ = 1;
    int busy_ = 0;  // > 0 while tween code runs; frees wait until it is back to 0
    std::mt19937 rng_;
};

}  // namespace tween
