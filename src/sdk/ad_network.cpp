/*
 * Runs simulated ad loads and shows on one worker thread with a queue of timed jobs. Ad::LoadAd
 * posts a delayed job that decides the outcome, stores it in the shared Ad::State and calls the
 * listener; Ad::Show builds the card on the caller's thread, and the card's callbacks post jobs
 * for the listeners in turn. Core's mutex guards the queue and clock, a State's mutex guards that
 * ad's status and listeners, and both are released while a listener runs. Jobs and card callbacks
 * hold the State, not the Ad, so they can outlast it.
 */
#include "sdk/ad_network.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/system_order.h"
#include "engine/core/world.h"
#include "sdk/ad_card.h"

namespace sdk {

namespace {

// The whole text must be a number: "2.5" gives 2.5, while "2.5s" is warned about and gives the
// fallback. Unset or empty gives the fallback silently.
double EnvNumber(const char* name, double fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0') {
        engine::log_warning(std::string("Ads: ") + name + " is not a number; using the default");
        return fallback;
    }
    return v;
}

bool EnvFlag(const char* name) {
    const char* text = std::getenv(name);
    return text && std::string(text) == "1";
}

}  // namespace

AdSettings AdSettings::FromEnvironment() {
    AdSettings s;
    s.latency_seconds = std::max(0.0, EnvNumber("PP_ADS_LATENCY", s.latency_seconds));
    s.fill_rate = std::clamp(EnvNumber("PP_ADS_FILL_RATE", s.fill_rate), 0.0, 1.0);
    s.countdown_seconds = std::max(0.0, EnvNumber("PP_ADS_COUNTDOWN", s.countdown_seconds));
    const double seed = EnvNumber("PP_ADS_SEED", 0);
    // Casting a double outside the uint32_t range is undefined, so such a seed is ignored and
    // stays 0; a fraction is cut off, 7.9 to 7.
    if (seed >= 0 && seed <= 4294967295.0) s.seed = static_cast<uint32_t>(seed);
    s.fail_loads = EnvFlag("PP_ADS_FAIL_LOADS");
    s.fail_shows = EnvFlag("PP_ADS_FAIL_SHOWS");
    return s;
}

// The worker: jobs ordered by their due time on the network's clock (ties in posting order).
struct AdNetwork::Core {
    enum class Clock { Steady, Manual, World };
    struct Job {
        double due;
        uint64_t seq;
        std::function<void()> run;
    };

    std::mutex mutex;
    std::condition_variable wake, idle;
    std::vector<Job> jobs;  // sorted by (due, seq)
    uint64_t nextSeq = 0;
    Clock clock = Clock::Steady;
    double givenNow = 0;       // manual and world clocks: the time given last
    uint64_t releasedSeq = 0;  // world clock: jobs posted before the last frame step
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool stopping = false;
    // Set while a job runs with the mutex released, so that waiters do not take the emptied queue
    // for idle.
    bool busy = false;
    std::mt19937 rng;
    double fillRate = 1;
    std::thread worker;

    double NowLocked() const {
        if (clock != Clock::Steady) return givenNow;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    void Post(double delay, std::function<void()> run) {
        {
            std::lock_guard lock(mutex);
            if (stopping) return;
            Job job{NowLocked() + std::max(0.0, delay), nextSeq++, std::move(run)};
            // Finds the place after the jobs due no later: with jobs due at 1 and 2, a new one due
            // at 1 goes between them.
            auto at =
                std::upper_bound(jobs.begin(), jobs.end(), job, [](const Job& a, const Job& b) {
                    return a.due < b.due || (a.due == b.due && a.seq < b.seq);
                });
            jobs.insert(at, std::move(job));
        }
        wake.notify_all();
    }

    // The first job that may run now; on the world's clock only those posted before the
    // last frame step, so that nothing runs between two frames.
    std::vector<Job>::iterator DueLocked() {
        const double now = NowLocked();
        // The list is sorted, so the first job due later ends the search. With releasedSeq 5 on
        // the world's clock, an overdue job 5 is passed over while job 4 may run.
        for (auto it = jobs.begin(); it != jobs.end() && it->due <= now; ++it)
            if (clock != Clock::World || it->seq < releasedSeq) return it;
        return jobs.end();
    }

    bool IdleLocked() { return !busy && DueLocked() == jobs.end(); }

    // The world's frame step (main thread): the clock moves to `now`, and the work due by
    // then runs before the frame goes on.
    void Tick(double now) {
        std::unique_lock lock(mutex);
        givenNow = std::max(givenNow, now);
        // Releases what has been posted so far. Jobs posted by the work of this step get numbers
        // from here up and wait for the next step.
        releasedSeq = nextSeq;
        if (IdleLocked()) return;
        wake.notify_all();
        // Blocks the main thread until the worker is done, so a listener that waited for the main
        // thread would hang both.
        idle.wait(lock, [this] { return stopping || IdleLocked(); });
    }

    // Worker thread only.
    bool DrawFill() { return std::uniform_real_distribution<double>(0, 1)(rng) < fillRate; }

    void Run() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            if (auto due = DueLocked(); due != jobs.end()) {
                // The job leaves the queue before the mutex is released, because running it may
                // post new jobs, which locks the mutex and shifts the vector.
                Job job = std::move(*due);
                jobs.erase(due);
                busy = true;
                lock.unlock();
                job.run();
                lock.lock();
                busy = false;
                continue;
            }
            idle.notify_all();
            // Manual and world clocks move only in AdvanceTime and Tick, which wake the worker, so
            // a timeout is of use only on the steady clock.
            if (jobs.empty() || clock != Clock::Steady)
                wake.wait(lock);
            else
                wake.wait_until(
                    lock, start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(jobs.front().due)));
        }
        idle.notify_all();
    }
};

AdNetwork::AdNetwork(AdSettings settings, engine::World* world, bool manualClock)
    : settings_(settings), world_(world), core_(std::make_shared<Core>()) {
    using Clock = Core::Clock;
    // A manual clock wins even when there is a world. The fields are set before the worker starts
    // and so need no lock.
    core_->clock = manualClock ? Clock::Manual : world ? Clock::World : Clock::Steady;
    core_->fillRate = settings_.fill_rate;
    core_->rng.seed(settings_.seed ? settings_.seed : std::random_device{}());
    Core* core = core_.get();
    if (core->clock == Clock::World) {
        // Without this, a load with latency 1 posted at world time 30 before the first step would
        // be due at 1 and run at that step.
        core->givenNow = world->time().unscaled_time;
        clockSystem_ = world->add_system(
            engine::Phase::Framework, [core, world] { core->Tick(world->time().unscaled_time); },
            engine::system_order::kAdNetwork);
    }
    core_->worker = std::thread([core] { core->Run(); });
}

// The frame step and the worker hold a plain pointer to the core, so the step is removed and the
// thread joined before core_ is released. Queued jobs are dropped, but one already running
// finishes first. A listener must not destroy the network, since the worker cannot join itself.
AdNetwork::~AdNetwork() {
    if (clockSystem_) world_->remove_system(clockSystem_);
    {
        std::lock_guard lock(core_->mutex);
        core_->stopping = true;
        core_->jobs.clear();
    }
    core_->wake.notify_all();
    core_->worker.join();
}

void AdNetwork::Initialize(std::function<void()> onComplete) {
    core_->Post(settings_.latency_seconds, [done = std::move(onComplete)] {
        if (done) done();
    });
}

void AdNetwork::AdvanceTime(double seconds) {
    {
        std::lock_guard lock(core_->mutex);
        if (core_->clock != Core::Clock::Manual) {
            engine::log_warning("Ads: AdvanceTime needs a manual clock");
            return;
        }
        core_->givenNow += std::max(0.0, seconds);
    }
    core_->wake.notify_all();
}

void AdNetwork::WaitIdle() {
    std::unique_lock lock(core_->mutex);
    // Called from a listener this would not return, because busy stays set until that listener
    // ends.
    core_->idle.wait(lock, [this] { return core_->stopping || core_->IdleLocked(); });
}

// Ads ---------------------------------------------------------------------------------------

struct Ad::State {
    // A load goes from Idle to Loading, then to Loaded or, on failure, back to Idle. A show goes
    // from Loaded to Showing and, on closing, to Shown, from which a new load may start.
    enum class Status { Idle, Loading, Loaded, Showing, Shown };
    std::mutex mutex;
    AdListeners listeners;
    Status status = Status::Idle;
    bool alive = true;
    engine::NodeRef card;  // main thread only

    // Calls one listener on the current (worker) thread, unless the ad is gone.
    template <class Pick>
    void Fire(Pick pick) {
        // Copied under the lock and called without it, so that a listener which takes this mutex
        // again does not deadlock.
        AdListeners copy;
        {
            std::lock_guard lock(mutex);
            if (!alive) return;
            copy = listeners;
        }
        pick(copy);
    }
};

namespace {

using StatePtr = std::shared_ptr<Ad::State>;
using CorePtr = std::weak_ptr<AdNetwork::Core>;

template <class Pick>
void PostFire(const CorePtr& weakCore, const StatePtr& state, Pick pick) {
    if (auto core = weakCore.lock()) core->Post(0, [state, pick] { state->Fire(pick); });
}

}  // namespace

Ad::Ad(AdNetwork& network, AdFormat format, std::string adUnitId)
    : network_(network),
      format_(format),
      unitId_(std::move(adUnitId)),
      state_(std::make_shared<State>()) {}

Ad::~Ad() {
    Destroy();
}

void Ad::SetListeners(AdListeners listeners) {
    std::lock_guard lock(state_->mutex);
    state_->listeners = std::move(listeners);
}

void Ad::LoadAd(const AdRequest&) {
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->alive || state_->status == State::Status::Loading ||
            state_->status == State::Status::Loaded || state_->status == State::Status::Showing)
            return;
        state_->status = State::Status::Loading;
    }
    const AdSettings& settings = network_.settings();
    AdNetwork::Core* core = network_.core().get();
    StatePtr state = state_;
    const bool forcedFailure = settings.fail_loads;
    // The plain core pointer holds because only the core's own worker runs the job; the ad may be
    // gone by then, so its State is shared.
    core->Post(settings.latency_seconds, [core, state, forcedFailure] {
        std::string error;
        // A forced failure makes no fill draw. Otherwise a rate of 0.3 fills on a draw of 0.25 and
        // not on one of 0.3.
        if (forcedFailure)
            error = "forced failure";
        else if (!core->DrawFill())
            error = "no fill";
        {
            std::lock_guard lock(state->mutex);
            state->status = error.empty() ? State::Status::Loaded : State::Status::Idle;
        }
        if (error.empty())
            state->Fire([](const AdListeners& l) {
                if (l.loaded) l.loaded();
            });
        else
            state->Fire([error](const AdListeners& l) {
                if (l.failedToLoad) l.failedToLoad(error);
            });
    });
}

bool Ad::IsLoaded() const {
    std::lock_guard lock(state_->mutex);
    return state_->alive && state_->status == State::Status::Loaded;
}

bool Ad::IsShowing() const {
    std::lock_guard lock(state_->mutex);
    return state_->alive && state_->status == State::Status::Showing;
}

void Ad::Show() {
    const AdSettings& settings = network_.settings();
    CorePtr core = network_.core();
    std::string error;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->alive) return;
        if (state_->status != State::Status::Loaded)
            error = "the ad is not loaded";
        else if (settings.fail_shows)
            error = "forced failure";
        else
            state_->status = State::Status::Showing;
    }
    StatePtr state = state_;
    if (!error.empty()) {
        PostFire(core, state, [error](const AdListeners& l) {
            if (l.failedToShow) l.failedToShow(error);
        });
        return;
    }
    const bool rewarded = format_ == AdFormat::Rewarded;
    auto earn = [core, state] {
        PostFire(core, state, [](const AdListeners& l) {
            if (l.userEarnedReward) l.userEarnedReward();
        });
    };
    auto close = [core, state] {
        {
            std::lock_guard lock(state->mutex);
            state->status = State::Status::Shown;
        }
        PostFire(core, state, [](const AdListeners& l) {
            if (l.closed) l.closed();
        });
    };
    // Posted ahead of the card so that opening is numbered before reward and closed and stays
    // first when their due times are equal.
    PostFire(core, state, [](const AdListeners& l) {
        if (l.opening) l.opening();
    });
    engine::World* world = network_.world();
    if (!world) {
        engine::log_warning("Ads: no world to draw the ad card in; the ad completes at once");
        if (rewarded) earn();
        close();
        return;
    }
    AdCard& card = CreateAdCard(*world, rewarded ? "Rewarded ad" : "Sponsored", rewarded,
                                settings.countdown_seconds);
    // Closing the card early stops its countdown, so this is then not called and no reward is
    // given.
    if (rewarded) card.onCountdownEnd = earn;
    card.onClose = close;
    state_->card = card.node().ref();
}

void Ad::Destroy() {
    {
        std::lock_guard lock(state_->mutex);
        // Comes first, so jobs still queued for this ad find it gone and call no listener.
        state_->alive = false;
    }
    if (auto card = state_->card.lock(); card && !card->is_destroyed()) {
        if (auto* c = card->get_component<AdCard>()) {
            // Cleared before the node goes, so that closing by Destroy reports neither reward nor
            // closed.
            c->onCountdownEnd = nullptr;
            c->onClose = nullptr;
        }
        card->destroy();
    }
    state_->card = {};
}

}  // namespace sdk
