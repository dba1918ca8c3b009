#pragma once
// The local ad network: rewarded and interstitial ads that load on a worker thread after a
// set latency and fill at a set rate, and show as a full-screen ad card (ad_card.h).
//
// Threads: every listener of an ad (and the completion of Initialize) is called on the
// network's worker thread, never on the caller's. Listeners must therefore only hand work
// over (e.g. into a locked queue). Everything else (creating, loading, showing, asking
// IsLoaded, destroying) is called on the main thread.
//
// Clocks: latency counts on the network's clock, which is
//  - the world's real-time clock (engine::Time::unscaled_time) when the network has a
//    world: real time in a window, the virtual clock of a headless or offscreen run. Each
//    frame (Phase::Framework, before the event pool) the network publishes the world's time
//    and waits for the work then due; work posted since the previous frame (a show's
//    opening, a card's reward) runs at the next frame. So every listener call falls on the
//    same frame in two runs of the same input.
//  - steady real time without a world;
//  - with a manual clock, only the seconds given to AdvanceTime (for tests).
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/node.h"

namespace engine {
class World;
}

namespace sdk {

struct AdSettings {
    double latency_seconds = 1.0;    // from LoadAd to its loaded / failed listener
    double fill_rate = 1.0;          // chance (0..1) that a load is filled
    bool fail_loads = false;         // every load fails (forced failure)
    bool fail_shows = false;         // every show fails (forced failure)
    double countdown_seconds = 5.0;  // real seconds an ad card counts down
    uint32_t seed = 0;               // fill draws; 0 seeds from the device

    // Defaults overridden by the environment: PP_ADS_LATENCY, PP_ADS_FILL_RATE,
    // PP_ADS_COUNTDOWN, PP_ADS_SEED (numbers), PP_ADS_FAIL_LOADS, PP_ADS_FAIL_SHOWS ("1"
    // sets them).
    // Unreadable values keep the default with a warning.
    static AdSettings FromEnvironment();
};

enum class AdFormat { Rewarded, Interstitial };

// An ad request; the local network needs nothing in it.
struct AdRequest {};

// What an ad tells its owner. Each may be empty. Called on the worker thread.
struct AdListeners {
    std::function<void()> loaded;
    std::function<void(const std::string& error)> failedToLoad;
    std::function<void()> opening;
    std::function<void(const std::string& error)> failedToShow;
    std::function<void()> closed;
    std::function<void()> userEarnedReward;  // rewarded ads only
};

class AdNetwork {
  public:
    // `world` (may be null) is where ad cards are drawn and, unless `manualClock`, whose
    // real-time clock the network counts on; without a world a show completes at once
    // (opening, reward, closed) and logs a warning. The world must outlive the network.
    explicit AdNetwork(AdSettings settings, engine::World* world = nullptr,
                       bool manualClock = false);
    ~AdNetwork();  // closes open cards, stops the worker; no listener runs afterwards
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;

    // Calls `onComplete` on the worker thread once the network is ready (one latency later).
    void Initialize(std::function<void()> onComplete);

    const AdSettings& settings() const { return settings_; }
    engine::World* world() const { return world_; }

    // Manual clock only: moves the network's clock on; due work then runs on the worker.
    void AdvanceTime(double seconds);
    // Blocks until no work is due on the network's clock (none waiting, none running).
    void WaitIdle();

    struct Core;  // the worker and its queue (internal; ads and cards share it)
    std::shared_ptr<Core> core() const { return core_; }

  private:
    AdSettings settings_;
    engine::World* world_;
    std::shared_ptr<Core> core_;
    int clockSystem_ = 0;  // the frame step on the world's clock, 0 for none
};

// One ad of a format for an ad-unit id. Not loaded until LoadAd's listener says so; a
// loaded ad shows once. Dropping the object (or Destroy) silences its listeners and closes
// its card.
class Ad {
  public:
    Ad(AdNetwork& network, AdFormat format, std::string adUnitId);
    virtual ~Ad();
    Ad(const Ad&) = delete;
    Ad& operator=(const Ad&) = delete;

    // Replaces the listeners; set them before LoadAd.
    void SetListeners(AdListeners listeners);
    // Starts a load: after the latency, loaded (filled) or failedToLoad (no fill, forced
    // failure). A load while one runs or while loaded is ignored.
    void LoadAd(const AdRequest& request);
    bool IsLoaded() const;
    // From Show until the card closes.
    bool IsShowing() const;
    // Shows the ad card (main thread): opening, then for a rewarded ad userEarnedReward
    // when the countdown ends, and closed when the player closes the card. Not loaded, or
    // forced failure: failedToShow.
    void Show();
    void Destroy();

    AdFormat format() const { return format_; }
    const std::string& adUnitId() const { return unitId_; }

    struct State;  // shared with the worker and the card (internal)

  private:
    AdNetwork& network_;
    AdFormat format_;
    std::string unitId_;
    std::shared_ptr<State> state_;
};

class RewardedAd : public Ad {
  public:
    RewardedAd(AdNetwork& network, std::string adUnitId)
        : Ad(network, AdFormat::Rewarded, std::move(adUnitId)) {}
};

class InterstitialAd : public Ad {
  public:
    InterstitialAd(AdNetwork& network, std::string adUnitId)
        : Ad(network, AdFormat::Interstitial, std::move(adUnitId)) {}
};

}  // namespace sdk
