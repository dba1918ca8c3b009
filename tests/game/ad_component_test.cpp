// The ads and analytics gateway over the local SDKs: start-up, the task queue, loading,
// reloading and retrying, rewarded ads through the ad-loading mask, the interstitial rules,
// the analytics events and their parameters, and the platform services.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/ads/ad_component.h"
#include "game/ads/builtin_view_component.h"
#include "game/core/gf.h"
#include "game/test_support.h"
#include "game_world.h"
#include "sdk/ad_card.h"

namespace {

using game::ADComponent;
using game::ADResult;
using game::ADType;
using game_test::LogCapture;
using Json = nlohmann::json;
using Event = std::pair<std::string, std::string>;  // name, description
using Events = std::vector<Event>;

// The mask is given as a path relative to the framework's node, while the canvas names a camera
// outside this tree, so "UICamera" must be created before the template is built.
constexpr const char* kLaunchTemplate = R"({
  "name": "GameFramework",
  "components": [
    { "type": "BaseComponent" }, { "type": "EventComponent" }, { "type": "SettingComponent" },
    { "type": "ConfigComponent" }, { "type": "LocalizationComponent" },
    { "type": "UserDataComponent" }, { "type": "ADComponent" }, { "type": "GF" },
    { "type": "BuiltinViewComponent", "adLoadingMask": "./UICanvasRoot/AdMask" } ],
  "children": [ {
    "name": "UICanvasRoot",
    "components": [ { "type": "RectTransform" }, { "type": "Canvas", "camera": "UICamera" } ],
    "children": [ { "name": "AdMask", "components": [ { "type": "RectTransform" }, { "type": "Image" } ] } ] } ]
})";

// Tab-separated rows under a heading row. The tests below calculate with these values: 30 s
// between ads for the interstitial rule, and the trigger 10 with the ratio 0.5 for the social ad
// limit.
constexpr const char* kConfig =
    "#\tName\tType\tValue\n"
    "\tSHOW_AD_INTERVAL\tfloat\t30\n"
    "\tFBAD_LIMIT_TRIGGER\tint\t10\n"
    "\tFBAD_LIMIT_RATIO\tfloat\t0.5\n"
    "\tPOLICY_ANDROID\tstring\thttps://example.org/policy\n";

constexpr double kLatency = 1;    // seconds of the network's clock per load
constexpr double kCountdown = 5;  // real seconds of an ad card
constexpr double kFrame = 1.0 / 60;

// A fill of 1 answers each load with an ad and a fill of 0 with a failure. The seed is fixed so
// that repeated runs see the same network.
sdk::AdSettings NetworkSettings(double fill) {
    sdk::AdSettings s;
    s.latency_seconds = kLatency;
    s.fill_rate = fill;
    s.countdown_seconds = kCountdown;
    s.seed = 3;
    return s;
}

// The launch scene's node with the gateway, over a local ad network on a manual clock (or
// on the world's clock, as the game runs).
class AdComponentTest : public game_test::GameWorldTest {
  protected:
    // All set-up happens in the constructor rather than in SetUp, so that AdTimeline below can
    // build the same world without the test runner. Both services are set before the template is
    // built. With a manual clock the network's time moves just through Network(), not with the
    // frames.
    explicit AdComponentTest(double fill = 1, bool manualClock = true)
        : GameWorldTest({}), network(NetworkSettings(fill), &world, manualClock) {
        folder.path = temp.path();
        world.set_service<fw::DataFolder>(&folder);
        world.set_service<sdk::AdNetwork>(&network);
        world.create_node("UICamera").add_component<engine::Camera>().orthographic = true;
        framework = Instantiate(kLaunchTemplate, "launch.json");
        ad = framework->get_component<ADComponent>();
        view = framework->get_component<game::BuiltinViewComponent>();
        setting = framework->get_component<fw::SettingComponent>();
        EXPECT_TRUE(framework->get_component<fw::ConfigComponent>()->parse_config(kConfig));
        // Replaces the real toast with a recorder and checks on the way that each toast is asked
        // for with 2 seconds.
        ad->showToast = [this](const std::string& text, float seconds) {
            toasts.push_back(text);
            EXPECT_EQ(seconds, 2.0f);
        };
        ad->openAddress = [this](const std::string& a) { opened.push_back(a); };
        Frame();  // every component starts; the SDKs start
    }
    // The scene goes before the network and the data folder it uses.
    ~AdComponentTest() override {
        // Nodes leave at the end of a frame, so a frame of zero length is run to carry out the
        // removal while the members the components use still exist; those go after this body.
        world.destroy_all();
        world.frame(0);
    }

    void Frame() {
        world.frame(kFrame);
        // Waits until the network has finished what the frame set off, so that a check right after
        // the frame does not depend on timing.
        network.WaitIdle();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Adding 0.5 rounds to the nearest frame, where a bare cast could lose one to a product just
    // below a whole number. Run(5.1) gives 306 frames and Run(0.25) gives 15.
    void Run(double seconds) { Frames(static_cast<int>(seconds * 60 + 0.5)); }
    // The network's clock moves on; the listeners' tasks run in the frames after.
    void Network(double seconds) {
        network.AdvanceTime(seconds);
        network.WaitIdle();
    }
    // Runs frames until the task queue is empty.
    void Drain() {
        network.WaitIdle();  // what the ads handed over so far is in the queue
        // The queue runs one task per frame, so draining also moves the world's time on by 1/60 s
        // for each task. The limit of 100 frames keeps a queue that refills itself from hanging
        // the test.
        for (int i = 0; i < 100 && ad->adTaskQueue->Count() > 0; ++i) Frame();
    }
    // Initialisation and both first loads.
    void LoadBoth() {
        // The first latency ends the initialisation, and the drained task then starts the two
        // loads; the second latency ends those. One long step in place of the two would not do,
        // since the loads start in a frame. On an empty network the second half ends in two
        // failures instead.
        Network(kLatency);
        Drain();
        Network(kLatency);
        Drain();
    }
    double RealNow() const { return world.time().unscaled_time; }

    // Every plain event the analytics journal holds, oldest first.
    Events Sent() const {
        Events out;
        // The line is parsed into a const object, which a lookup cannot extend, so each journal
        // line must have both "event" and "params" with a "description".
        for (const std::string& line : ad->analytics()->journal().PendingLines()) {
            const Json j = Json::parse(line);
            out.emplace_back(j["event"], j["params"]["description"]);
        }
        return out;
    }
    std::vector<std::string> SentNames() const {
        std::vector<std::string> names;
        for (auto& [name, d] : Sent()) names.push_back(name);
        return names;
    }
    size_t Count(const std::string& name) const {
        size_t n = 0;
        for (auto& [e, d] : Sent()) n += e == name;
        return n;
    }
    engine::Node* Card() { return world.find(sdk::AdCard::kNodeName); }
    void CloseCard() {
        ASSERT_NE(Card(), nullptr);
        Card()->get_component<sdk::AdCard>()->Close();
        // The close is reported through the task queue, so the callbacks, the time stamp and the
        // reload have happened only once the queue is drained. A failed ASSERT leaves this helper,
        // not the test that called it.
        network.WaitIdle();
        Drain();
    }

    game_test::TempFolder temp;
    fw::DataFolder folder;
    sdk::AdNetwork network;
    engine::Node* framework = nullptr;
    ADComponent* ad = nullptr;
    game::BuiltinViewComponent* view = nullptr;
    fw::SettingComponent* setting = nullptr;
    std::vector<std::string> toasts, opened;
};

// The same world with a network that never has an ad, for the waiting, failing and retrying paths.
class EmptyNetworkTest : public AdComponentTest {
  protected:
    EmptyNetworkTest() : AdComponentTest(0) {}
};

TEST_F(AdComponentTest, StartSendsTheInitEventAndLoadsBothAdsOnceTheSdkIsReady) {
    EXPECT_EQ(game::GF::AD(), ad);
    EXPECT_EQ(ad->initIndex, 1);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0],
              Event("ombrel_game_init",
                    R"({"initid":1,"initname":"\u542F\u52A8\u6E38\u620F","initresult":0})"));
    EXPECT_EQ(ad->attribution()->journal().PendingLines().size(), 1u) << "both channels";
    EXPECT_EQ(ad->analytics()->options().appVersion, PP_VERSION);
    // The stamp starts one whole cool-down before time zero, so a forced load is not held back at
    // the start.
    EXPECT_EQ(ad->lastForceLoadAdTime, -ADComponent::forceLoadAdCd);

    EXPECT_EQ(ad->rewardAd(), nullptr) << "nothing loads before the SDK reports ready";
    LogCapture log;
    LoadBoth();
    EXPECT_TRUE(log.Has(engine::LogLevel::Info, "Ads SDK initialised"));
    EXPECT_TRUE(ad->IsAdReady(ADType::VideoAd));
    EXPECT_TRUE(ad->IsAdReady(ADType::InterAd));
    // A value outside the enumeration counts as not ready.
    EXPECT_FALSE(ad->IsAdReady(static_cast<ADType>(7)));
}

TEST_F(AdComponentTest, TasksRunOnTheMainThreadOnePerFrameInArrivalOrder) {
    // Clears the tasks of the start-up first; they would otherwise take the two frames counted
    // below.
    Drain();
    std::vector<int> ran;
    ad->adTaskQueue->Enqueue([&] { ran.push_back(1); });
    ad->adTaskQueue->Enqueue([&] { ran.push_back(2); });
    world.frame(kFrame);
    EXPECT_EQ(ran, std::vector<int>{1});
    world.frame(kFrame);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(AdComponentJson, PublisherParametersBecomeOneCompactJsonObject) {
    struct Case {
        ADComponent::EventParms parms;
        const char* json;
    };
    const Case cases[] = {
        {{}, "{}"},
        {{{"b", int64_t{2}}, {"a", int64_t{-1}}}, R"({"b":2,"a":-1})"},
        {{{"q", std::string("say \"hi\" \\ now")}}, R"({"q":"say \"hi\" \\ now"})"},
        {{{"c", std::string("\b\t\n\f\r\x01\x1f~\x7f")}},
         R"({"c":"\b\t\n\f\r\u0001\u001F~\u007F"})"},
        {{{"zh", std::string("激励")}, {"e", std::string("é")}},
         R"({"zh":"\u6FC0\u52B1","e":"\u00E9"})"},
        {{{"emoji", std::string("\xF0\x9F\x9A\x97")}}, R"({"emoji":"\uD83D\uDE97"})"},
        {{{"bad", std::string("a\xFFz")}}, R"({"bad":"a\uFFFDz"})"},
        {{{"f", 0.5}, {"t", true}}, R"({"f":0.5,"t":true})"},
    };
    for (const Case& c : cases) {
        const std::string out = ADComponent::ParmsToJson(c.parms);
        EXPECT_EQ(out, c.json);
        EXPECT_TRUE(Json::accept(out)) << out;
    }
}

TEST_F(AdComponentTest, ARewardedAdIsShownThroughTheMaskAndRewardsTheLatestCallerOnce) {
    LoadBoth();
    int first = 0, second = 0;
    ad->ShowVideoAd("过关结算", "过关结算_看广告领多倍", [&] { ++first; });
    EXPECT_FALSE(view->IsAdLoading()) << "a ready ad raises and lowers the mask in the call";
    ASSERT_NE(Card(), nullptr) << "shown at once";
    EXPECT_TRUE(toasts.empty());
    EXPECT_EQ(ad->AdPosType(), "过关结算");
    EXPECT_EQ(ad->AdPos(), "过关结算_看广告领多倍");
    // The first card is still up, so this call opens no second ad, as the single
    // "Total_RewardedAd" shows. The one reward then goes to this callback, and the first caller
    // gets nothing.
    ad->ShowVideoAd("商店", "商店_看广告得金币", [&] { ++second; });  // replaces the callback

    Drain();
    EXPECT_EQ(Count("Total_RewardedAd"), 1u);
    EXPECT_NEAR(ad->lastShowAdTime, RealNow(), 0.1);
    // The countdown is 5 s and this runs 312 frames, or 5.2 s, so the reward is due while the card
    // is still open.
    Run(kCountdown + 0.2);
    Drain();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(Count("EarnedReward"), 1u);

    // Closing reloads; the next ad is ready one latency later.
    CloseCard();
    EXPECT_FALSE(ad->IsAdReady(ADType::VideoAd));
    Network(kLatency);
    Drain();
    EXPECT_TRUE(ad->IsAdReady(ADType::VideoAd));
    EXPECT_EQ(second, 1);
}

TEST_F(AdComponentTest, AnAdClosedBeforeTheRewardCallsNothing) {
    LoadBoth();
    int rewards = 0;
    ad->ShowVideoAd("商店", "商店_看广告得金币", [&] { ++rewards; });
    Run(1);
    CloseCard();
    // Runs a whole countdown after the close, to show that the closed ad does not go on counting
    // towards a reward.
    Run(kCountdown);
    Drain();
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(Count("EarnedReward"), 0u);
}

TEST_F(AdComponentTest, SkippedAdsReportAtOnceWithoutMaskToastOrCard) {
    // Nothing has been loaded at this point, so skipping does not depend on a ready ad.
    ad->skipAd = true;
    int rewards = 0;
    std::vector<ADResult> results;
    ad->ShowVideoAd("商店", "商店_看广告得金币", [&] { ++rewards; });
    EXPECT_EQ(rewards, 1);
    ad->ShowInterAd("过关插屏", "过关插屏", [&](ADResult r) { results.push_back(r); });
    EXPECT_EQ(results, std::vector<ADResult>{ADResult::Close});
    EXPECT_FALSE(view->IsAdLoading());
    EXPECT_EQ(Card(), nullptr);
    EXPECT_TRUE(toasts.empty());
    ad->ShowVideoAd("商店", "商店_看广告得金币", nullptr);  // no callback: nothing to call
}

TEST_F(EmptyNetworkTest, AMissingRewardedAdToastsWaitsUpToMaxAdCdAndGivesUp) {
    LoadBoth();
    int rewards = 0;
    ad->ShowVideoAd("商店", "商店_看广告得金币", [&] { ++rewards; });
    EXPECT_EQ(toasts, std::vector<std::string>{"Sponsor on the road~"});
    EXPECT_TRUE(view->IsAdLoading());

    // With the time scale at 0 even 6 s of frames, more than the whole wait, leave the mask up.
    // The count goes on where it stopped once the scale is back at 1.
    world.time().time_scale = 0;  // the wait runs on game time
    Run(6);
    EXPECT_TRUE(view->IsAdLoading());
    world.time().time_scale = 1;
    Run(5.1);
    EXPECT_TRUE(view->IsAdLoading()) << "25 steps of 0.2 stay below 5 in single precision";
    Run(0.2);
    EXPECT_FALSE(view->IsAdLoading()) << "the 26th wait ends it, about 5.2 s after the call";
    EXPECT_EQ(toasts, (std::vector<std::string>{"Sponsor on the road~",
                                                "Loading failed! Please try again later."}));
    EXPECT_EQ(rewards, 0);
}

TEST_F(EmptyNetworkTest, ANewWaitRestartsFromZeroAndDropsTheFirstCallbackWithoutAToast) {
    int ready = 0;
    view->WaitAndShowVideoAd([&] { ++ready; });
    Run(3);
    view->WaitAndShowVideoAd([&] { ++ready; });
    EXPECT_NEAR(view->adLoadCd, 0, 1e-6);
    // Six seconds after the first call its own wait of about 5.2 s would be over, but the second
    // call set the count back. The further 2.5 s bring the second wait to 5.5 s, and a single
    // failure toast shows that the first wait ended silently.
    Run(3);
    EXPECT_TRUE(view->IsAdLoading()) << "the first wait would have ended by now";
    EXPECT_TRUE(toasts.empty());
    Run(2.5);
    EXPECT_FALSE(view->IsAdLoading());
    EXPECT_EQ(toasts, std::vector<std::string>{"Loading failed! Please try again later."});
    EXPECT_EQ(ready, 0);
}

TEST_F(AdComponentTest, AnAdThatLoadsDuringTheWaitIsShownAtTheNextTest) {
    Network(kLatency);  // initialised; the first loads are still under way
    Drain();
    ad->ShowVideoAd("商店", "商店_看广告得金币", [] {});
    EXPECT_TRUE(view->IsAdLoading());
    Network(kLatency);
    Drain();
    // The wait looks for an ad every 0.2 s, so 0.25 s is enough for one more look at the ad that
    // has just loaded.
    Run(0.25);
    EXPECT_FALSE(view->IsAdLoading());
    EXPECT_NE(Card(), nullptr);
}

TEST_F(EmptyNetworkTest, FailedLoadsAreCountedAndRetriedThreeRealSecondsLaterEvenWhilePaused) {
    LogCapture log;
    LoadBoth();
    EXPECT_TRUE(log.Has(engine::LogLevel::Info, "RewardAdFailedToLoad"));
    EXPECT_TRUE(log.Has(engine::LogLevel::Info, "InterAdFailedToLoad"));
    EXPECT_EQ(Count("AdFailedToLoad_RewardedAd"), 1u);
    EXPECT_EQ(Count("AdFailedToLoad_InterAd"), 1u);
    const std::map<std::string, std::string> descriptions = {
        {"AdFailedToLoad_RewardedAd", "Total number of RewardAd Failed To Load."},
        {"AdFailedToLoad_InterAd", "Total number of InterAd Failed To Load."}};
    for (const auto& [name, description] : Sent()) {
        if (auto it = descriptions.find(name); it != descriptions.end()) {
            EXPECT_EQ(description, it->second);
        }
    }

    // A time scale of 0 stops game time, so a retry that still comes must be timed in real
    // seconds.
    world.time().time_scale = 0;
    // 2.8 s is short of the retry, and the 0.3 s further down go past 3 s. The latency after each
    // run gives a started retry the time to fail and be counted; without it a retry that came too
    // early would go unnoticed.
    Run(2.8);
    Network(kLatency);
    Drain();
    EXPECT_EQ(Count("AdFailedToLoad_RewardedAd"), 1u) << "no retry before 3 s";
    Run(0.3);
    Network(kLatency);
    Drain();
    EXPECT_EQ(Count("AdFailedToLoad_RewardedAd"), 2u);
    EXPECT_EQ(Count("AdFailedToLoad_InterAd"), 2u);
}

TEST_F(EmptyNetworkTest, AForcedLoadRunsAtMostOncePerFiveSeconds) {
    // Six seconds first, so that a load from the start-up is longer ago than the cool-down.
    Run(6);
    ad->ShowInterAd("过关插屏", "过关插屏", nullptr);
    const float first = ad->lastForceLoadAdTime;
    EXPECT_NEAR(first, RealNow(), 0.05);
    Run(3);
    ad->ShowInterAd("过关插屏", "过关插屏", nullptr);
    EXPECT_EQ(ad->lastForceLoadAdTime, first) << "3 s later: nothing";
    // Brings the time since the first forced load to 3 + 2.2 = 5.2 s, just past the limit. The
    // refused call in between did not move the stamp, or this one would be refused as well.
    Run(2.2);
    ad->ShowInterAd("过关插屏", "过关插屏", nullptr);
    EXPECT_NEAR(ad->lastForceLoadAdTime, RealNow(), 0.05);
}

TEST_F(AdComponentTest, AnInterstitialFollowsAWinFromLevelFourOnceTheIntervalHasPassed) {
    struct Case {
        const char* name;
        int level;
        double sinceLastAd;  // real seconds since an ad opened or closed
        bool shows;
    };
    const Case cases[] = {
        {"level 3 never", 3, 100, false},
        {"level 4 after the interval", 4, 31, true},
        {"level 4 exactly at the interval", 4, 30, true},
        {"a rewarded ad closed 10 s ago", 4, 10, false},
    };
    LoadBoth();
    // The stamps below are set up to 100 s into the past, and 101 s of running time keep them
    // above zero.
    Run(101);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ad->IsAdReady(ADType::InterAd));
        setting->set_int("UserData.GAME_LEVEL", c.level);
        // Moves the last ad back in place of running frames. At level 4 an ad 30 s ago already
        // allows the next one, since the configured interval of 30 counts as passed when it is
        // reached, while 10 s ago does not.
        ad->lastShowAdTime = static_cast<float>(RealNow() - c.sinceLastAd);
        const size_t before = Count("ShowInterAd");
        ad->TryTriggerInterAd();
        EXPECT_EQ(Count("ShowInterAd") - before, c.shows ? 1u : 0u);
        EXPECT_EQ(Card() != nullptr, c.shows);
        // A refused trigger leaves the loaded ad in place for the next case. A shown one uses it
        // up, which is why the rest of the loop closes the card and loads again.
        if (!c.shows) continue;
        EXPECT_EQ(ad->AdPosType(), "过关插屏");
        EXPECT_EQ(Sent().back().second, "Show InterstitialAd when the level completed.");
        const size_t opened = Count("Total_InterAd");
        // "ShowInterAd" is sent inside the call, but "Total_InterAd" comes from a queued task and
        // needs the drain to appear.
        Drain();
        EXPECT_EQ(Count("Total_InterAd"), opened + 1);
        CloseCard();  // reloads
        Network(kLatency);
        Drain();
        Frames(2);
    }
}

TEST_F(AdComponentTest, AClosedInterstitialReportsCloseReloadsAndStampsTheTime) {
    LoadBoth();
    std::vector<ADResult> results;
    ad->ShowInterAd("过关插屏", "过关插屏", [&](ADResult r) { results.push_back(r); });
    Drain();
    EXPECT_TRUE(results.empty());
    Run(2);
    CloseCard();
    EXPECT_EQ(results, std::vector<ADResult>{ADResult::Close});
    EXPECT_NEAR(ad->lastShowAdTime, RealNow(), 0.05);
    Network(kLatency);
    Drain();
    EXPECT_TRUE(ad->IsAdReady(ADType::InterAd));
}

TEST_F(AdComponentTest, AdEventsCarryTheirPlacementAndAdUnit) {
    struct Case {
        ADType type;
        const char* adType;
        std::string unit;
    };
    for (const Case& c : {Case{ADType::VideoAd, "激励", ad->viedoAdUnitId},
                          Case{ADType::InterAd, "插屏", ad->interAdUnitId}}) {
        ad->SendADEvent("ombrel_game_button_show", c.type, "解锁奖励", "解锁奖励_看广告解锁皮肤");
        // The description is itself JSON text, so it is parsed a second time here.
        const Json d = Json::parse(Sent().back().second);
        EXPECT_EQ(Sent().back().first, "ombrel_game_button_show");
        // nlohmann's default object sorts its keys, so comparing two dumps checks the values but
        // hides their order. That is why the raw text is searched below.
        EXPECT_EQ(d.dump(), Json({{"ad_type", c.adType},
                                  {"ad_position", "解锁奖励_看广告解锁皮肤"},
                                  {"ad_position_type", "解锁奖励"},
                                  {"rit_id", c.unit}})
                                .dump());
        // Members in the order given, not sorted.
        const std::string raw = Sent().back().second;
        EXPECT_LT(raw.find("ad_type"), raw.find("ad_position"));
        // The closing quote keeps the search from finding "ad_position" inside "ad_position_type".
        EXPECT_LT(raw.find("ad_position\""), raw.find("ad_position_type"));
        EXPECT_LT(raw.find("ad_position_type"), raw.find("rit_id"));
    }
    ad->SendEvent("UseSkin-3", "Used Skin Id");
    EXPECT_EQ(Sent().back(), Event("UseSkin-3", "Used Skin Id"));
}

TEST_F(AdComponentTest, TheSocialAdLimitComparesClicksPerShowWithTheConfiguration) {
    struct Case {
        int shows, clicks;
        bool limited;
    };
    // The limit needs more than 10 shows and a ratio above 0.5. Ten shows with 9 clicks are still
    // too few shows; 5 of 11 is about 0.45 and passes; 6 of 11 is about 0.55 and is limited. Zero
    // shows must give no limit either.
    for (const Case& c : {Case{0, 0, false}, Case{10, 9, false}, Case{11, 5, false},
                          Case{11, 6, true}, Case{20, 20, true}}) {
        ad->SetFB_AD_COUNT(c.shows);
        ad->SetCLICK_FB_AD_COUNT(c.clicks);
        EXPECT_EQ(ad->IsFbAdLimited(), c.limited) << c.shows << " shows, " << c.clicks << " clicks";
    }
    EXPECT_EQ(setting->get_int("UserData.FB_AD_COUNT"), 20);
    EXPECT_EQ(setting->get_int("UserData.CLICK_FB_AD_COUNT"), 20);
}

TEST_F(AdComponentTest, OrganicStateComesFromTheStoreOrTimesOutAsOrganic) {
    EXPECT_TRUE(ad->IsOrganic()) << "unknown counts as organic";
    EXPECT_EQ(ad->Country(), "unknown");
    // An empty country is stored as "unknown", so later reads get a usable text.
    ad->SetCountry("");
    EXPECT_EQ(setting->get_string("UserData.Country"), "unknown");

    std::vector<float> progress;
    int done = 0;
    // No answer comes in this world, so the request runs into its limit of 1 s: not done at 0.9 s,
    // done by 1.2 s, after four progress reports of which the first is 0.2. The result is then
    // stored as organic.
    ad->RequestOrganicState(
        1, [&](float p) { progress.push_back(p); }, [&] { ++done; });
    Run(0.9);
    EXPECT_EQ(done, 0);
    Run(0.3);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(ad->isOutTime);
    EXPECT_EQ(ad->organic_state, 2);
    EXPECT_TRUE(setting->get_bool("IsOrganic"));
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_NEAR(progress.front(), 0.2f, 1e-5);

    // A stored value, here false, answers the request inside the call without waiting. The
    // progress callback may be null on this path.
    setting->set_bool("IsOrganic", false);
    ad->RequestOrganicState(1, nullptr, [&] { ++done; });
    EXPECT_EQ(done, 2) << "a stored answer completes at once";
    EXPECT_FALSE(ad->IsOrganic());
}

TEST_F(AdComponentTest, PlatformServicesOpenTheStoreAndPolicyToastAndQuit) {
    ad->OpenAppstore();
    ad->OpenPolicy();
    EXPECT_EQ(opened, (std::vector<std::string>{"market://details?id=" PP_PACKAGE_ID,
                                                "https://example.org/policy"}));
    // The placeholders are filled by position from the list, "{0}" with the first text and "{1}"
    // with the second.
    ad->ShowToast("{0} coins for {1}", {"50", "an ad"});
    EXPECT_EQ(toasts.back(), "50 coins for an ad");
    LogCapture log;
    ad->OnInitSuccess();
    EXPECT_TRUE(log.Has(engine::LogLevel::Info, "SundriftSDK OnInitSuccess"));
    // This ends as a shutdown request of the type Quit on the base component, which the test can
    // read without the process ending.
    ad->MoveTaskToBack();
    auto* base = framework->get_component<fw::BaseComponent>();
    EXPECT_TRUE(base->shutdown_requested());
    EXPECT_EQ(base->shutdown_type(), fw::ShutdownType::Quit);
}

// A headless run as the game plays it: the network on the world's (virtual) clock. The
// timeline notes, at each frame where it changes, what the player and the analytics see.
class AdTimeline : public AdComponentTest {
  public:
    explicit AdTimeline(double fill) : AdComponentTest(fill, false) {}
    // gtest's base class leaves TestBody abstract, so an empty one is needed to create this object
    // by hand. Nobody calls SetUp on such an object, which works because the fixture sets up in
    // its constructor.
    void TestBody() override {}

    // Frames of 1/60 s: the rewarded ad asked for at frame 150, its card closed at 600.
    std::vector<std::string> Play() {
        std::vector<std::string> timeline;
        std::string last;
        int rewards = 0;
        // 720 frames are 12 s. Input is applied before the frame runs, so the card closed at 600
        // is already missing from the line for 600. Frames with the same state as the one before
        // add no line.
        for (int frame = 1; frame <= 720; ++frame) {
            if (frame == 150) ad->ShowVideoAd("商店", "商店_看广告得金币", [&] { ++rewards; });
            if (frame == 600 && Card()) Card()->get_component<sdk::AdCard>()->Close();
            // Calls the world directly and not Frame(), because the network follows the world's
            // clock here and is not waited for.
            world.frame(kFrame);
            std::string now = "video " + std::to_string(ad->IsAdReady(ADType::VideoAd)) +
                              " inter " + std::to_string(ad->IsAdReady(ADType::InterAd)) +
                              " card " + std::to_string(Card() != nullptr) + " rewards " +
                              std::to_string(rewards) + " toasts " + std::to_string(toasts.size());
            for (const std::string& name : SentNames()) now += " " + name;
            if (now != last) timeline.push_back(std::to_string(frame) + ": " + now);
            last = now;
        }
        return timeline;
    }
};

std::vector<std::string> PlayAds(double fill) {
    AdTimeline run(fill);
    return run.Play();
}

// The first frame of the timeline whose line holds `text`; 0 for none.
int FrameOf(const std::vector<std::string>& timeline, const std::string& text) {
    // std::stoi reads the frame number at the start of the line and stops at the colon. Frames
    // count from 1, so 0 cannot be mistaken for a real one.
    for (const std::string& line : timeline)
        if (line.find(text) != std::string::npos) return std::stoi(line);
    return 0;
}

TEST(AdComponentWorldClock, TwoHeadlessRunsSeeTheSameAdsAtTheSameFrames) {
    // Each run builds its own world. Comparing whole timelines covers the frames as well as the
    // order of the events in them.
    const std::vector<std::string> filled = PlayAds(1);
    EXPECT_EQ(PlayAds(1), filled);
    // Ready one latency after the one of the start-up (2 s of the world's clock), the
    // reward at the end of the card's 5 s countdown, the next ad one latency after closing.
    EXPECT_NEAR(FrameOf(filled, "video 1 inter 1"), 120, 2);
    // Asked for at frame 150, plus 5 s of countdown at 60 frames a second, gives 450. The
    // tolerance of 2 allows for the frames the queued tasks take.
    EXPECT_NEAR(FrameOf(filled, "rewards 1"), 150 + 300, 2);
    EXPECT_EQ(FrameOf(filled, "card 0 rewards 1"), 600);
    EXPECT_NEAR(FrameOf(filled, "video 1 inter 1 card 0 rewards 1"), 600 + 60, 2);

    // Nothing fills: failures and the retries 3 s after each, at the same frames.
    const std::vector<std::string> empty = PlayAds(0);
    EXPECT_EQ(PlayAds(0), empty);
    EXPECT_NEAR(FrameOf(empty, "AdFailedToLoad_RewardedAd"), 120, 2);
    // The text holds the first failure of both ads followed by the second rewarded one. That is
    // expected at 120 for the first failures, plus 180 frames until the retry, plus 60 of latency,
    // so about frame 360.
    EXPECT_NEAR(FrameOf(empty,
                        "AdFailedToLoad_RewardedAd AdFailedToLoad_InterAd"
                        " AdFailedToLoad_RewardedAd"),
                120 + 180 + 60, 3);
}

}  // namespace
