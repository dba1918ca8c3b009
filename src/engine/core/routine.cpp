/*
 * Keeps a table of coroutines and resumes them when their waits are over. start() takes over the
 * coroutine handle and runs it to its first wait; after a resume, arm() turns the wait left in the
 * promise into a deadline or a start frame, which due() compares with the clock on later ticks.
 * Stopping only flags an entry: sweep() frees flagged entries once ticking_ is back at zero, so
 * coroutine code may start and stop routines while the table is being walked.
 */
#include "engine/core/routine.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {

// Swallows the exception after logging it; the coroutine then reaches its final suspend point,
// where resume() finds it done and marks it stopped like one that returned.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        log_error(std::string("Routine failed: ") + e.what());
    } catch (...) {
        log_error("Routine failed with an unknown exception");
    }
}

Routines::~Routines() {
    for (auto& e : entries_)
        if (e->handle) e->handle.destroy();
}

Routines::Id Routines::start(const void* owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return 0;
    auto entry = std::make_unique<Entry>();
    entry->id = next_id_++;
    entry->owner = owner;
    entry->handle = h;
    Entry& e = *entry;
    entries_.push_back(std::move(entry));
    const Id id = e.id;
    // Holds off sweep() during the first run, so a routine that stops itself there does not free
    // the entry still in use here.
    ++ticking_;
    resume(e);
    --ticking_;
    // Read before sweep(), which may free the entry. A routine stopped during its first run also
    // counts as finished and gives 0.
    const bool finished = e.stopped;
    sweep();
    return finished ? 0 : id;
}

void Routines::stop(Id id) {
    for (auto& e : entries_)
        if (e->id == id) e->stopped = true;
    sweep();
}

void Routines::stop_all(const void* owner) {
    for (auto& e : entries_)
        if (e->owner == owner) e->stopped = true;
    sweep();
}

bool Routines::running(Id id) const {
    for (auto& e : entries_)
        if (e->id == id) return !e->stopped && !e->handle.done();
    return false;
}

size_t Routines::count() const {
    size_t n = 0;
    for (auto& e : entries_)
        if (!e->stopped) ++n;
    return n;
}

void Routines::resume(Entry& e) {
    e.running = true;
    e.handle.resume();
    e.running = false;
    if (e.handle.done()) {
        e.stopped = true;
        return;
    }
    arm(e);
}

void Routines::arm(Entry& e) {
    auto& p = e.handle.promise();
    if (!p.wait_fresh) return;
    p.wait_fresh = false;
    // A wait begun between frames ends in the very next frame; one begun inside a frame
    // ends in the frame after it.
    const auto frame = static_cast<int64_t>(time_.frame_count);
    // With frame_count 10, a wait begun inside the frame stores 10 and is due at 11; one begun
    // between frames stores 9 and is due as soon as a tick sees 10. Signed, because frame 0 can
    // store -1.
    e.frame_started = time_.in_frame ? frame : frame - 1;
    switch (p.wait.kind) {
        case RoutineWait::Kind::GameSeconds:
            e.deadline = time_.time + p.wait.seconds;
            break;
        case RoutineWait::Kind::RealSeconds:
            e.deadline = time_.unscaled_time + p.wait.seconds;
            break;
        default:
            break;
    }
}

bool Routines::due(const Entry& e, bool end_of_frame) const {
    const auto& w = e.handle.promise().wait;
    if (end_of_frame) return w.kind == RoutineWait::Kind::EndOfFrame;
    switch (w.kind) {
        case RoutineWait::Kind::NextFrame:
            return static_cast<int64_t>(time_.frame_count) > e.frame_started;
        case RoutineWait::Kind::GameSeconds:
            // The tolerance absorbs rounding in the summed clock: a deadline of 0.5 is met at
            // 0.4999999999.
            return time_.time >= e.deadline - 1e-9;
        case RoutineWait::Kind::RealSeconds:
            return time_.unscaled_time >= e.deadline - 1e-9;
        case RoutineWait::Kind::EndOfFrame:
            return false;
        case RoutineWait::Kind::Until:
            // An empty condition counts as met; otherwise it is called once per tick.
            return !w.until || w.until();
    }
    return false;
}

void Routines::tick() {
    // Index loop: routines started while ticking are appended and wait for the next tick.
    // Entries are only erased by the outermost sweep, so indices stay put meanwhile.
    ++ticking_;
    const size_t n = entries_.size();
    for (size_t i = 0; i < n && i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.stopped || e.running) continue;
        if (due(e, false)) resume(e);
    }
    --ticking_;
    sweep();
}

void Routines::tick_end_of_frame() {
    ++ticking_;
    const size_t n = entries_.size();
    for (size_t i = 0; i < n && i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.stopped || e.running) continue;
        if (due(e, true)) resume(e);
    }
    --ticking_;
    sweep();
}

void Routines::sweep() {
    if (ticking_ > 0) return;
    // A routine that is executing right now (it stopped itself) is destroyed later.
    for (auto& e : entries_) {
        if (e->stopped && !e->running && e->handle) {
            // The emptied handle is what marks the entry for erase_if below.
            e->handle.destroy();
            e->handle = {};
        }
    }
    std::erase_if(entries_, [](const auto& e) { return !e->handle; });
}

}  // namespace engine
