#pragma once
// ADComponent: the game's one gateway to ads, analytics and a few platform services,
// reached as GF::AD(). At start it starts the four SDKs (attribution, analytics, social,
// ads) and sends "ombrel_game_init"; it keeps one rewarded and one interstitial ad loaded,
// reloading each after it was shown and 3 s (real time) after a failed load; it shows
// rewarded ads for screens through the launch view's ad-loading mask, decides after a won
// level whether an interstitial is shown, and sends every analytics event.
//
// Threads: the ads SDK calls its listeners on its worker thread. They only put tasks into
// adTaskQueue, which this component empties on the main thread, one task per frame.
//
// Lifetimes: tasks run only from this component's update, and its destroyed hook drops
// the ads (silencing their listeners), its routines and its own network, so nothing
// reaches it once it is gone. The reward and close callbacks that callers hand in are kept
// until the ad ends: a caller that captures a component binds them with
// engine::while_alive.
//
// The ad network is the world service sdk::AdNetwork when there is one (tests give one
// with a manual clock), else the component's own with sdk::AdSettings::FromEnvironment()
// on the world's real-time clock: real time in a window, the virtual clock headless, so a
// headless run sees its ads at the same frames every time.
// Analytics and attribution journals live in the world's fw::DataFolder (else the working
// folder). Needs GF's Setting, Config, Localization and UI, UserData for the level, and
// BuiltinView for the mask.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "game/ads/ad_types.h"
#include "platform/ads.h"
#include "platform/analytics.h"
#include "platform/attribution.h"
#include "platform/engine.h"
#include "platform/social.h"

namespace game {

// Work handed from the SDK's threads to the main thread (enqueue on any thread).
class AdTaskQueue {
  public:
    using Task = std::function<void()>;
    void Enqueue(Task task);
    // The oldest task, or an empty one.
    Task TryDequeue();
    size_t Count() const;

  private:
    mutable std::mutex mutex_;
    std::deque<Task> tasks_;
};

class ADComponent : public engine::Component, public sdk::ConversionListener {
  public:
    using VideoAdCallback = std::function<void()>;
    using InterAdCallback = std::function<void(ADResult)>;
    // A publisher-format parameter: an integer, a float, a flag or a text.
    using ParmValue = std::variant<int64_t, double, bool, std::string>;
    // Parameters in the order they were added.
    using EventParms = std::vector<std::pair<std::string, ParmValue>>;

    static constexpr const char* OS_NAME = "android";
    static constexpr float forceLoadAdCd = 5;  // seconds between two forced loads

    ADComponent();
    ~ADComponent() override;

    int initIndex = 0;  // start-up events sent
    const std::string& AdPosType() const { return mAdPosType; }
    const std::string& AdPos() const { return mAdPos; }
    int organic_state = 0;  // 0 not known, 1 not organic, 2 organic
    bool isOutTime = false;
    // Build settings: from PP_ATTRIBUTION_DEV_KEY, PP_INTER_AD_UNIT_ID, PP_VIDEO_AD_UNIT_ID
    // and PP_ANALYTICS_API_KEY, else development values of the same shape.
    const std::string attributionDevKey;
    const std::string attributionDevKeyIOS;
    const std::string interAdUnitId;
    const std::string viedoAdUnitId;
    const std::string analyticsApiKey;
    VideoAdCallback showVideoAdCallback;
    InterAdCallback showInterAdCallback;
    float lastForceLoadAdTime = -forceLoadAdCd;  // real time of the last forced load
    float lastShowAdTime = 0;                    // real time of the last ad opening or closing
    std::shared_ptr<AdTaskQueue> adTaskQueue;
    // Opens an address (the store page, the policy); the system's handler by default.
    std::function<void(const std::string&)> openAddress;
    // Shows a toast text for some seconds; the in-game toast (UIExtension::ShowToast) by
    // default.
    std::function<void(const std::string& text, float seconds)> showToast;
    // Skips every ad (a rewarded ad counts as watched, an interstitial as closed); the
    // build's Const::SkipAd unless a scene or a test sets it.
    bool skipAd;

    // Saved counters and flags --------------------------------------------------------
    int FB_AD_COUNT() const;
    void SetFB_AD_COUNT(int value);
    int CLICK_FB_AD_COUNT() const;
    void SetCLICK_FB_AD_COUNT(int value);
    std::string Country() const;
    void SetCountry(std::string_view value);  // empty is stored as "unknown", saved at once
    // True unless the organic state is 1; writing sets the state (2 / 1) and stores it.
    bool IsOrganic() const;
    void SetIsOrganic(bool organic);
    // False while FB_AD_COUNT <= "FBAD_LIMIT_TRIGGER"; else clicks / shows > "FBAD_LIMIT_RATIO".
    bool IsFbAdLimited() const;

    // Ads -------------------------------------------------------------------------------
    // Shows the rewarded ad through the ad-loading mask; `callback` runs when the reward is
    // earned (at once with Const::SkipAd). A later call replaces the callback.
    void ShowVideoAd(std::string_view adPosTp, std::string_view adPos, VideoAdCallback callback);
    // Shows a loaded interstitial (callback with Close when it closes), else forces a load.
    void ShowInterAd(std::string_view adPosTp, std::string_view adPos, InterAdCallback callback);
    // After a won level: whether an interstitial is due, from level 4 on once
    // "SHOW_AD_INTERVAL" seconds of real time have passed since the last ad opened or closed.
    bool InterAdDue() const;
    // Shows the level-end interstitial and reports it ("ShowInterAd").
    void TriggerInterAd();
    // TriggerInterAd when InterAdDue.
    void TryTriggerInterAd();
    bool IsAdReady(ADType type) const;

    // Analytics -------------------------------------------------------------------------
    // A plain event {"description": description} to attribution and analytics.
    void SendEvent(std::string_view eventName, std::string_view description);
    // A publisher event: SendEvent with the parameters as one JSON object (ParmsToJson).
    void LogEventTrelvan(std::string_view eventName, const EventParms& parms);
    void SendADEvent(std::string_view eventName, ADType type, std::string_view adPosType,
                     std::string_view adPos);
    // The JSON text of the parameters: members in order, no white space, texts escaped with
    // \" \\ \b \t \n \f \r and \uXXXX (upper-case hex) for other characters below 0x20 or
    // above 0x7E (UTF-16 units, so characters beyond the basic plane become pairs).
    static std::string ParmsToJson(const EventParms& parms);

    // Platform services -----------------------------------------------------------------
    // Formats `content` ({0}, {1} ...) and shows the in-game toast for 2 s.
    void ShowToast(std::string_view content, const std::vector<std::string>& args = {});
    // Quits the application (there is no task to move to the back on this platform).
    void MoveTaskToBack();
    // "market://details?id={0}" with the package identifier.
    void OpenAppstore();
    // The address in the configuration value "POLICY_ANDROID".
    void OpenPolicy();
    // Waits (game time, 0.2 s steps) until the organic state is known, reporting progress;
    // at `outTime` the player counts as organic. `onComplete` is required.
    void RequestOrganicState(float outTime, std::function<void(float)> onProgress,
                             std::function<void()> onComplete);
    void OnInitSuccess();

    // sdk::ConversionListener: conversion data and its failure are logged.
    void OnConversionDataSuccess(const std::string& data) override;
    void OnConversionDataFail(const std::string& error) override;
    void OnAppOpenAttribution(const std::string&) override {}
    void OnAppOpenAttributionFailure(const std::string&) override {}

    // The SDK objects (null before start).
    sdk::Analytics* analytics() const { return mAnalytics.get(); }
    sdk::Attribution* attribution() const { return mAttribution.get(); }
    sdk::AdNetwork* adNetwork() const { return mNetwork; }
    sdk::RewardedAd* rewardAd() const { return mRewardAd.get(); }
    sdk::InterstitialAd* interAd() const { return mInterAd.get(); }

  protected:
    void on_start() override;
    void on_update() override;
    void on_destroy() override;

  private:
    void LoadAd(ADType type);
    void LoadAd(ADType type, float delay);
    void ForceLoadAd(ADType type);
    float RealTime() const;
    void ShowRewardAdNow();
    // Keeps an ad that is on screen alive until it closes, instead of dropping it.
    void Retire(std::unique_ptr<sdk::Ad> ad);
    void ForgetClosedAds();
    std::string MediaSource() const;
    void SetMediaSource(std::string_view value);
    static engine::Routine DelayedLoad(ADComponent* self, ADType type, float delay);
    static engine::Routine OrganicRoutine(ADComponent* self, float outTime,
                                          std::function<void(float)> onProgress,
                                          std::function<void()> onComplete);

    std::string mAdPosType, mAdPos;
    std::unique_ptr<sdk::AdNetwork> mOwnNetwork;
    sdk::AdNetwork* mNetwork = nullptr;
    std::unique_ptr<sdk::Attribution> mAttribution;
    std::unique_ptr<sdk::Analytics> mAnalytics;
    sdk::Social mSocial;
    // Declared after the network: ads go first.
    std::unique_ptr<sdk::RewardedAd> mRewardAd;
    std::unique_ptr<sdk::InterstitialAd> mInterAd;
    std::vector<std::unique_ptr<sdk::Ad>> mShowingAds;  // replaced while on screen
};

}  // namespace game
