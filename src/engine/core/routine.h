#pragma once
// Routines: C++20 coroutines that wait and resume on the main thread.
//
//   engine::Routine blink(Node& n) {
//       co_await engine::wait_seconds(0.5);       // scaled game time
//       co_await engine::wait_real_seconds(1.0);  // real time, goes on under a pause
//       co_await engine::end_of_frame();          // after rendering this frame
//       co_await engine::next_frame();
//       co_await engine::wait_until([&] { return ready; });
//   }
//   world.routines().start(owner, blink(node));
//
// A routine runs at once up to its first wait. Every routine has an owner (any address,
// typically the component that starts it); stop_all(owner) stops them all. A routine can
// stop itself or others from inside; a stopped routine is never resumed again.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

struct RoutineWait {
    enum class Kind { NextFrame, GameSeconds, RealSeconds, EndOfFrame, Until };
    Kind kind = Kind::NextFrame;
    double seconds = 0;
    std::function<bool()> until;
};

class Routine {
  public:
    struct promise_type {
        RoutineWait wait;
        bool wait_fresh = false;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() { reset(); }
    Handle release() { return std::exchange(handle_, {}); }

  private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_{};
};

struct RoutineAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept {
        h.promise().wait = std::move(wait);
        h.promise().wait_fresh = true;
    }
    void await_resume() const noexcept {}
};

inline RoutineAwaiter next_frame() {
    return {{RoutineWait::Kind::NextFrame, 0, {}}};
}
inline RoutineAwaiter wait_seconds(double s) {
    return {{RoutineWait::Kind::GameSeconds, s, {}}};
}
inline RoutineAwaiter wait_real_seconds(double s) {
    return {{RoutineWait::Kind::RealSeconds, s, {}}};
}
inline RoutineAwaiter end_of_frame() {
    return {{RoutineWait::Kind::EndOfFrame, 0, {}}};
}
inline RoutineAwaiter wait_until(std::function<bool()> f) {
    return {{RoutineWait::Kind::Until, 0, std::move(f)}};
}

struct Time;

class Routines {
  public:
    using Id = uint64_t;
    explicit Routines(const Time& time) : time_(time) {}
    ~Routines();
    Routines(const Routines&) = delete;
    Routines& operator=(const Routines&) = delete;

    // Starts a routine and runs it up to its first wait. Returns 0 when it finished at once.
    Id start(const void* owner, Routine routine);
    void stop(Id id);
    void stop_all(const void* owner);
    bool running(Id id) const;
    size_t count() const;

    // Resumes the routines whose waits are over (all but end-of-frame waits).
    void tick();
    // Resumes the routines waiting for the end of the frame.
    void tick_end_of_frame();

  private:
    struct Entry {
        Id id;
        const void* owner;
        Routine::Handle handle;
        double deadline = 0;
        int64_t frame_started = 0;  // the wait ends in a later frame than this
        bool stopped = false;
        bool running = false;
    };
    void resume(Entry& e);
    void arm(Entry& e);
    bool due(const Entry& e, bool end_of_frame) const;
    void sweep();

    const Time& time_;
    Id next_id_ = 1;
    int ticking_ = 0;
    std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace engine
