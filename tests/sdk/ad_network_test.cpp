// The local ad network: latency on its clock, fill rate and forced failures, listeners on the
// worker thread, and the ad card (countdown on real time, reward, close).
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "sdk/ad_card.h"
#include "sdk/ad_network.h"

namespace {

using sdk::AdNetwork;
using sdk::AdSettings;

// Every listener call: its name and whether it ran on the test's own thread.
class Recorder {
  public:
    // Each closure holds `this`, so the recorder must outlive every call an ad can still make.
    // Error texts are joined to the name, which lets a test compare a whole call as one string,
    // such as "failedToLoad:no fill".
    sdk::AdListeners Listeners() {
        sdk::AdListeners l;
        l.loaded = [this] { Add("loaded"); };
        l.failedToLoad = [this](const std::string& e) { Add("failedToLoad:" + e); };
        l.opening = [this] { Add("opening"); };
        l.failedToShow = [this](const std::string& e) { Add("failedToShow:" + e); };
        l.closed = [this] { Add("closed"); };
        l.userEarnedReward = [this] { Add("reward"); };
        return l;
    }
    // Returns a copy made under the lock, so a test can walk it while the worker adds more calls.
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    bool anyOnMainThread() const {
        std::lock_guard lock(mutex_);
        return onMain_;
    }
    // Takes no lock itself because calls() does; locking here around that call would deadlock on
    // the non-recursive mutex. Names match as whole strings, so "failedToLoad" without its error
    // text counts nothing.
    size_t count(const std::string& name) const {
        size_t n = 0;
        for (const std::string& c : calls()) n += c == name;
        return n;
    }

  private:
    void Add(std::string name) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(name));
        // Sticky: one call on the test's thread keeps this true, whatever thread later calls come
        // from.
        onMain_ = onMain_ || std::this_thread::get_id() == main_;
    }
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    bool onMain_ = false;
    // Taken at construction, so a recorder has to be built on the thread that counts as the main
    // one.
    const std::thread::id main_ = std::this_thread::get_id();
};

// The 5 s countdown is the figure the card tests step around: 4.5 s of frames must fall short of
// it and 5.1 s must pass it.
AdSettings Settings(double latency = 2, double fill = 1) {
    AdSettings s;
    s.latency_seconds = latency;
    s.fill_rate = fill;
    s.countdown_seconds = 5;
    s.seed = 7;
    return s;
}

using Calls = std::vector<std::string>;

TEST(AdNetwork, ALoadCompletesAfterTheLatencyOnTheWorkerThread) {
    AdNetwork network(Settings(2), nullptr, true);
    Recorder rec;
    sdk::RewardedAd ad(network, "unit");
    ad.SetListeners(rec.Listeners());
    ad.LoadAd({});
    ad.LoadAd({});  // a second load while one runs is ignored
    // 1.9 s stops just short of the 2 s latency. WaitIdle gives the emptiness check its meaning:
    // without it, a call still queued on the worker would look like no call at all.
    network.AdvanceTime(1.9);
    network.WaitIdle();
    EXPECT_TRUE(rec.calls().empty());
    EXPECT_FALSE(ad.IsLoaded());
    network.AdvanceTime(0.1);
    network.WaitIdle();
    EXPECT_EQ(rec.calls(), Calls{"loaded"});
    EXPECT_TRUE(ad.IsLoaded());
    EXPECT_FALSE(rec.anyOnMainThread());
}

TEST(AdNetwork, FillRateAndForcedFailuresDecideTheOutcome) {
    struct Case {
        const char* name;
        double fill;
        bool failLoads;
        // Inclusive bounds on how many of the 100 loads succeed. At a fill rate of 0.5 about 50
        // are expected, and 30 to 70 leaves room for the spread of the draws.
        size_t minLoaded, maxLoaded;
        // Empty where no failure is expected, which skips the failure count below.
        const char* failure;
    };
    const Case cases[] = {
        {"always filled", 1.0, false, 100, 100, ""},
        {"never filled", 0.0, false, 0, 0, "failedToLoad:no fill"},
        {"half filled", 0.5, false, 30, 70, "failedToLoad:no fill"},
        {"forced failure", 1.0, true, 0, 0, "failedToLoad:forced failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdSettings s = Settings(0.5, c.fill);
        s.fail_loads = c.failLoads;
        AdNetwork network(s, nullptr, true);
        Recorder rec;
        std::vector<std::unique_ptr<sdk::InterstitialAd>> ads;
        // One ad per load, since an ad ignores a second load while its first is running. The
        // unique_ptr keeps each ad at one address while the vector grows.
        for (int i = 0; i < 100; ++i) {
            ads.push_back(std::make_unique<sdk::InterstitialAd>(network, "unit"));
            ads.back()->SetListeners(rec.Listeners());
            ads.back()->LoadAd({});
        }
        network.AdvanceTime(0.5);
        network.WaitIdle();
        const size_t loaded = rec.count("loaded");
        EXPECT_GE(loaded, c.minLoaded);
        EXPECT_LE(loaded, c.maxLoaded);
        if (*c.failure) {
            // Each load must end in exactly one outcome: with 45 loaded, 55 failures have to be
            // reported.
            EXPECT_EQ(rec.count(c.failure), 100 - loaded);
        }
        size_t reportedLoaded = 0;
        for (auto& ad : ads) reportedLoaded += ad->IsLoaded();
        EXPECT_EQ(reportedLoaded, loaded);
    }
}

TEST(AdNetwork, ARealClockLoadArrivesFromAnotherThread) {
    // No world and no manual clock here, so the 0.02 s latency passes in real time and the loop
    // below polls for it, giving up after 10 s.
    AdNetwork network(Settings(0.02));
    Recorder rec;
    bool initialised = false;
    std::mutex m;
    network.Initialize([&] {
        std::lock_guard lock(m);
        initialised = true;
    });
    sdk::RewardedAd ad(network, "unit");
    ad.SetListeners(rec.Listeners());
    ad.LoadAd({});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ad.IsLoaded() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Seeing IsLoaded() turn true does not prove that the listener call has finished, so the
    // worker is drained before the calls are compared.
    network.WaitIdle();
    EXPECT_EQ(rec.calls(), Calls{"loaded"});
    EXPECT_FALSE(rec.anyOnMainThread());
    // Locked only after WaitIdle: holding the mutex during the wait could block the very callback
    // being waited for.
    std::lock_guard lock(m);
    EXPECT_TRUE(initialised);
}

TEST(AdNetwork, ADroppedAdIsSilent) {
    AdNetwork network(Settings(1), nullptr, true);
    Recorder rec;
    auto ad = std::make_unique<sdk::RewardedAd>(network, "unit");
    ad->SetListeners(rec.Listeners());
    ad->LoadAd({});
    ad.reset();
    // The ad is gone while its load is still pending; passing the latency now gives a late result
    // its chance to reach the recorder.
    network.AdvanceTime(1);
    network.WaitIdle();
    EXPECT_TRUE(rec.calls().empty());
}

// With a world, the network counts on the world's real-time clock (virtual in headless
// runs) and its work runs inside the frames: a load completes in the frame whose clock
// reaches its latency, never from the wall clock, and what is posted between two frames
// waits for the next one.
TEST(AdNetwork, OnAWorldTheClockIsTheWorldsRealTimeAndWorkRunsInItsFrames) {
    engine::World world;
    world.create_node("UICamera").add_component<engine::Camera>().orthographic = true;
    // The latency equals two frames of 0.025 s, so the first frame below ends halfway and the
    // second one reaches it.
    AdNetwork network(Settings(0.05), &world);
    Recorder rec;
    sdk::RewardedAd ad(network, "unit");
    ad.SetListeners(rec.Listeners());
    ad.LoadAd({});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(rec.calls().empty()) << "twice the latency of wall time: nothing";
    world.frame(0.025);
    EXPECT_TRUE(rec.calls().empty()) << "half the latency of the world's clock";
    world.time().time_scale = 0;  // real time goes on under a pause
    world.frame(0.025);
    // No WaitIdle is needed before this check, because the work has run by the time frame()
    // returns.
    EXPECT_EQ(rec.calls(), Calls{"loaded"}) << "in the frame that reaches the latency";
    EXPECT_FALSE(rec.anyOnMainThread());

    ad.Show();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(rec.calls(), Calls{"loaded"}) << "nothing runs between two frames";
    world.frame(0.025);
    EXPECT_EQ(rec.calls(), (Calls{"loaded", "opening"}));
    world.destroy_all();
    world.frame(0);
}

// A world with a UI camera, where the ad card draws.
class AdCardTest : public ::testing::Test {
  protected:
    AdCardTest() {
        world.screen().resize(720, 1280);
        world.create_node("UICamera").add_component<engine::Camera>().orthographic = true;
    }
    ~AdCardTest() override {
        // Runs before the members are destroyed, so this last frame still finds the network, the
        // UI and the recorder alive.
        world.destroy_all();
        world.frame(0);
    }
    void Run(double seconds) {
        // Adding 0.5 rounds to the nearest frame, so a product a hair under a whole number does
        // not lose one. 4.5 s gives 270 frames and 0.6 s gives 36, together 306 frames or 5.1 s.
        for (int i = 0, n = static_cast<int>(seconds * 60 + 0.5); i < n; ++i) world.frame(1.0 / 60);
        network.WaitIdle();
    }
    // Looked up afresh on each call, so it gives null once the card is gone instead of an old
    // pointer.
    engine::Node* Card() { return world.find(sdk::AdCard::kNodeName); }
    // Loads the ad and shows it.
    void LoadAndShow(sdk::Ad& ad) {
        ad.SetListeners(rec.Listeners());
        ad.LoadAd({});
        // Matches the fixture network's latency of 1 s, so the ad passed in must belong to that
        // network.
        network.AdvanceTime(1);
        network.WaitIdle();
        // A failed ASSERT leaves only this helper; the calling test carries on without a card.
        ASSERT_TRUE(ad.IsLoaded());
        ad.Show();
        network.WaitIdle();
    }
    void PressClose() {
        // Needs a card on screen, as Card() is null otherwise.
        engine::Node* close = Card()->find("Panel/Close");
        ASSERT_NE(close, nullptr);
        close->get_component<engine::Button>()->click();
        network.WaitIdle();
    }

    // Declared first and therefore destroyed last, because the UI and the network are built on it.
    engine::World world;
    engine::UiSystem ui{world};
    AdNetwork network{Settings(1), &world, true};
    Recorder rec;
};

TEST_F(AdCardTest, ARewardedAdEarnsWhenTheCountdownEndsAndClosesOnTheButton) {
    sdk::RewardedAd ad(network, "unit");
    LoadAndShow(ad);
    ASSERT_NE(Card(), nullptr);
    EXPECT_FALSE(ad.IsLoaded()) << "an ad shows once";
    auto* canvas = Card()->get_component<engine::Canvas>();
    EXPECT_EQ(canvas->sorting_order, sdk::AdCard::kSortingOrder);
    EXPECT_EQ(rec.calls(), (Calls{"loaded", "opening"}));

    world.time().time_scale = 0;  // the countdown runs on real time, also under a pause
    Run(4.5);
    EXPECT_EQ(rec.count("reward"), 0u);
    Run(0.6);
    EXPECT_EQ(rec.count("reward"), 1u);
    EXPECT_NE(Card(), nullptr) << "the player closes the card";
    PressClose();
    EXPECT_EQ(Card(), nullptr);
    EXPECT_EQ(rec.calls(), (Calls{"loaded", "opening", "reward", "closed"}));
    EXPECT_FALSE(rec.anyOnMainThread());

    ad.LoadAd({});  // shown ads load again
    network.AdvanceTime(1);
    network.WaitIdle();
    EXPECT_TRUE(ad.IsLoaded());
}

TEST_F(AdCardTest, ClosingBeforeTheCountdownEndsEarnsNothing) {
    sdk::RewardedAd ad(network, "unit");
    LoadAndShow(ad);
    Run(2);
    PressClose();
    // Brings the total to 7 s, past the 5 s countdown, so a reward arriving after the close would
    // show up.
    Run(5);
    EXPECT_EQ(rec.calls(), (Calls{"loaded", "opening", "closed"}));
}

TEST_F(AdCardTest, ShowingAnAdThatIsNotLoadedOrForcedToFailReportsFailedToShow) {
    sdk::RewardedAd notLoaded(network, "unit");
    notLoaded.SetListeners(rec.Listeners());
    notLoaded.Show();
    network.WaitIdle();
    EXPECT_EQ(rec.calls(), Calls{"failedToShow:the ad is not loaded"});

    AdSettings s = Settings(1);
    s.fail_shows = true;
    // A separate network with its own time, so it is advanced and drained by itself. Its forced
    // failure touches only Show(): the load still succeeds, and no card appears.
    AdNetwork failing(s, &world, true);
    Recorder rec2;
    sdk::RewardedAd ad(failing, "unit");
    ad.SetListeners(rec2.Listeners());
    ad.LoadAd({});
    failing.AdvanceTime(1);
    failing.WaitIdle();
    ad.Show();
    failing.WaitIdle();
    EXPECT_EQ(rec2.calls(), (Calls{"loaded", "failedToShow:forced failure"}));
    EXPECT_EQ(Card(), nullptr);
}

TEST_F(AdCardTest, DestroyingAShowingAdTakesItsCardAwayWithoutListeners) {
    sdk::InterstitialAd ad(network, "unit");
    LoadAndShow(ad);
    ASSERT_NE(Card(), nullptr);
    ad.Destroy();
    // The card is looked for only after a further frame, so the test does not demand that it
    // vanish inside Destroy().
    world.frame(1.0 / 60);
    network.WaitIdle();
    EXPECT_EQ(Card(), nullptr);
    EXPECT_EQ(rec.calls(), (Calls{"loaded", "opening"}));
}

}  // namespace
