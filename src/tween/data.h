#pragma once
// The manager's record of one tween or sequence (private to the tween module).
#include <limits>
#include <memory>
#include <vector>

#include "tween/tween.h"

namespace tween {

struct TweenManager::Item {
    double at = 0;                // seconds from the start of the sequence
    std::unique_ptr<Data> tween;  // a tween or a nested sequence, or
    Callback callback;            // a callback
};

struct TweenManager::Data {
    TweenId id = 0;
    bool is_sequence = false;
    Data* parent = nullptr;  // the sequence it sits in; null at the top level
    size_t slot = 0;         // index in the manager's top-level list while there

    const void* target = nullptr;
    Clock clock = Clock::Game;
    Ease ease = Ease::OutQuad;
    float overshoot = kDefaultOvershoot;
    float period = 0;
    double duration = 0;  // one loop, seconds
    double delay = 0;
    int loops = 1;  // -1: for ever
    LoopType loop_type = LoopType::Restart;
    std::vector<engine::NodeRef> links;

    // State.
    bool playing = true;
    bool started = false;
    bool done = false;                // reached the end (a nested tween may be rewound again)
    bool killed = false;              // gone; only ever set on top-level records
    bool complete_requested = false;  // complete() from inside its own update
    int updating = 0;                 // > 0 while this top-level record is being moved
    double delay_elapsed = 0;
    double elapsed = 0;  // seconds over all loops, without the delay

    Callback on_start, on_update, on_complete, on_kill;

    // A tween.
    std::unique_ptr<detail::Driver> driver;

    // A sequence: items sorted by `at` (stable), its position and loop last played to.
    std::vector<Item> items;
    double last_at = 0;   // where join() puts the next tween
    double seq_pos = -1;  // -1: before the start, so callbacks at 0 still fire
    int64_t seq_loop = 0;

    bool infinite() const { return loops < 0 && !parent; }
    int loop_count() const { return loops < 1 ? 1 : loops; }
    // Seconds it takes inside a sequence (infinite loops count once there).
    double length() const { return duration * loop_count(); }
    Data& root() {
        Data* d = this;
        while (d->parent) d = d->parent;
        return *d;
    }
    const Data& root() const {
        const Data* d = this;
        while (d->parent) d = d->parent;
        return *d;
    }
};

}  // namespace tween
