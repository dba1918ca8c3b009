/*
 * Loads, shows and reloads one rewarded and one interstitial ad, and reports events to the
 * attribution and analytics SDKs. The ad listeners do not touch the component directly: they put
 * tasks into a shared queue, and on_update runs one task per frame. Closing an ad or failing to
 * load it leads back to LoadAd, so a fresh ad is requested. on_start must run first, since it
 * creates the queue, the SDK objects and the network that the other steps use. The rest covers
 * saved counters and texts, the organic state and small platform actions.
 */
#include "game/ads/ad_component.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "game/ads/builtin_view_component.h"
#include "game/core/const.h"
#include "game/core/gf.h"
#include "game/core/localization_extension.h"
#include "game/core/user_data_component.h"
#include "game/ui/ui_extension.h"

namespace game {

namespace {

// These keys address stored settings; renaming one leaves the values saved under the old name
// unread.
constexpr const char* kFbAdCountKey = "UserData.FB_AD_COUNT";
constexpr const char* kClickFbAdCountKey = "UserData.CLICK_FB_AD_COUNT";
constexpr const char* kMediaSourceKey = "UserData.MediaSource";
constexpr const char* kCountryKey = "UserData.Country";
constexpr const char* kIsOrganicKey = "IsOrganic";
// Serves both as the default for a missing text and as the replacement when an empty one is
// written.
constexpr const char* kUnknown = "unknown";
constexpr float kRetryDelay = 3;       // seconds of real time before a failed load retries
constexpr float kToastSeconds = 2.0f;  // the in-game toast's duration
constexpr float kOrganicStep = 0.2f;   // game seconds between two organic-state checks
// Inclusive: level 3 gets no interstitial, level 4 is the first that can.
constexpr int kInterAdFromLevel = 4;

// A build setting from the environment, else a development value of the right shape.
std::string BuildSetting(const char* name, const char* fallback) {
    // A variable that is set but empty counts as unset.
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string(fallback);
}

// Replaces {0}, {1} ... by the arguments; other text (and unknown indexes) stays.
std::string Format(std::string_view pattern, const std::vector<std::string>& args) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{') {
            const size_t close = pattern.find('}', i);
            // Demanding a character between the braces leaves "{}" as plain text.
            if (close != std::string_view::npos && close > i + 1) {
                size_t index = 0;
                const auto [end, ec] =
                    std::from_chars(pattern.data() + i + 1, pattern.data() + close, index);
                // The parser must stop exactly at the closing brace, so "{0x}" is not taken for
                // index 0. With the single argument "Bo", "Hi {0}, {3}" becomes "Hi Bo, {3}".
                if (ec == std::errc() && end == pattern.data() + close && index < args.size()) {
                    out += args[index];
                    // The loop's increment then steps past the brace. Inserted text is not scanned
                    // again, so braces inside an argument stay literal.
                    i = close;
                    continue;
                }
            }
        }
        out += pattern[i];
    }
    return out;
}

// The next code point of UTF-8 text; a byte that starts no valid sequence gives U+FFFD.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    // The caller must pass an index inside the text. It always advances by at least one byte,
    // which guarantees that the loop in AppendJsonString ends.
    const auto b = static_cast<unsigned char>(s[i]);
    // The leading bits give the number of continuation bytes; -1 marks a byte that cannot start a
    // sequence.
    const int extra = b < 0x80           ? 0
                      : (b >> 5) == 0x6  ? 1
                      : (b >> 4) == 0xE  ? 2
                      : (b >> 3) == 0x1E ? 3
                                         : -1;
    // Also catches a sequence cut off by the end of the text. One byte is skipped, so decoding
    // resumes at the very next one.
    if (extra < 0 || i + extra >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the payload bits of the lead byte. For C3 A9, extra is 1 and the mask 0x1F,
    // which leaves 3; the loop then makes (3 << 6) | 0x29 = 0xE9.
    char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        // Only the lead byte is consumed here, so a valid character that follows a broken sequence
        // is still decoded.
        if ((c & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += extra + 1;
    return cp;
}

void AppendUnicodeEscape(std::string& out, unsigned unit) {
    // Six characters and the terminator take seven bytes; masking the unit to 16 bits keeps the
    // hex part at four digits.
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04X", unit & 0xFFFF);
    out += buf;
}

// Appends a quoted JSON string made of ASCII only, so the result does not depend on how a receiver
// treats UTF-8.
void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = NextCodePoint(text, i);
        switch (cp) {
            case '"':
                out += "\\\"";
                // Inside the switch, continue goes on with the next code point of the loop, while
                // the break in the default case falls through to the range checks below.
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\b':
                out += "\\b";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\f':
                out += "\\f";
                continue;
            case '\r':
                out += "\\r";
                continue;
            default:
                break;
        }
        if (cp >= 0x20 && cp <= 0x7E) {
            out += static_cast<char>(cp);
        } else if (cp > 0xFFFF) {
            const char32_t v = cp - 0x10000;
            AppendUnicodeEscape(out, 0xD800 + (v >> 10));
            AppendUnicodeEscape(out, 0xDC00 + (v & 0x3FF));
        } else {
            AppendUnicodeEscape(out, cp);
        }
    }
    out += '"';
}

}  // namespace

// Task queue --------------------------------------------------------------------------------

void AdTaskQueue::Enqueue(Task task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
}

// An empty Task means there was nothing to run. The task is moved out and the lock released before
// the caller runs it, so a running task may enqueue more work.
AdTaskQueue::Task AdTaskQueue::TryDequeue() {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return {};
    Task t = std::move(tasks_.front());
    tasks_.pop_front();
    return t;
}

size_t AdTaskQueue::Count() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

// Start and frame ---------------------------------------------------------------------------

ADComponent::ADComponent()
    : attributionDevKey(BuildSetting("PP_ATTRIBUTION_DEV_KEY", "DevKey0000000000000000")),
      attributionDevKeyIOS(attributionDevKey),
      interAdUnitId(BuildSetting("PP_INTER_AD_UNIT_ID", "ca-app-pub-0000000000000000/0000000001")),
      viedoAdUnitId(BuildSetting("PP_VIDEO_AD_UNIT_ID", "ca-app-pub-0000000000000000/0000000002")),
      analyticsApiKey(BuildSetting("PP_ANALYTICS_API_KEY", "DEVKEY00000000000000")),
      openAddress([](const std::string& a) { sdk::OpenAddress(a); }),
      showToast([](const std::string& text, float seconds) {
          // The UI manager is looked up at each call, so it need not exist when this component is
          // constructed.
          fw::UIComponent* ui = GF::UI();
          if (!ui) {
              engine::log_warning("ADComponent: no UI manager for the toast '" + text + "'");
              return;
          }
          UIExtension::ShowToast(*ui, text, seconds);
      }),
      skipAd(Const::SkipAd) {}

ADComponent::~ADComponent() = default;

void ADComponent::on_start() {
    // Comes first because every listener copies this pointer; on_update treats a null queue as not
    // started.
    adTaskQueue = std::make_shared<AdTaskQueue>();
    organic_state = 0;
    // Lets the first ForceLoadAd through early. With a cooldown of 10, a call at second 1 computes
    // 1 - (-10) = 11, which exceeds 10.
    lastForceLoadAdTime = -forceLoadAdCd;
    // No Android activity on this platform: toasts and "back" use the game's own forms.

    const fw::DataFolder* folder = world().service<fw::DataFolder>();
    const std::string dataFolder = folder ? folder->path : std::string(".");
    mAttribution = std::make_unique<sdk::Attribution>(dataFolder);
    mAttribution->SetDebugLog(false);
    mAttribution->Init(attributionDevKey, this);
    mAttribution->Start();

    mAnalytics = std::make_unique<sdk::Analytics>(dataFolder);
    sdk::Analytics::Builder builder;
    builder.WithCrashReporting(true)
        .WithLogEnabled(true)
        .WithLogLevel(sdk::Analytics::LogLevel::Verbose)
        .WithPushMessaging(true)
        .WithPerformanceMetrics(true)
        .WithAppVersion(PP_VERSION);
    mAnalytics->BuildAndStart(builder, analyticsApiKey);

    mSocial.Initialize();

    // A network registered with the world is preferred and stays owned by it. Otherwise
    // mOwnNetwork holds a private one, and mNetwork is a plain pointer to whichever is used.
    mNetwork = world().service<sdk::AdNetwork>();
    if (!mNetwork) {
        mOwnNetwork =
            std::make_unique<sdk::AdNetwork>(sdk::AdSettings::FromEnvironment(), &world());
        mNetwork = mOwnNetwork.get();
    }
    std::shared_ptr<AdTaskQueue> queue = adTaskQueue;
    // The outer callback touches nothing but the queue. The first loads therefore start from a
    // later on_update and not from inside the SDK's callback.
    mNetwork->Initialize([queue, this] {
        queue->Enqueue([this] {
            engine::log_info("Ads SDK initialised");
            LoadAd(ADType::InterAd);
            LoadAd(ADType::VideoAd);
        });
    });

    initIndex += 1;
    // Sent after both SDK objects exist, because SendEvent drops events while neither does. The
    // explicit int64_t and std::string select the value types ParmsToJson tests for.
    LogEventTrelvan("ombrel_game_init", {{"initid", int64_t{initIndex}},
                                         {"initname", std::string("启动游戏")},
                                         {"initresult", int64_t{0}}});
}

void ADComponent::on_update() {
    if (!adTaskQueue) return;
    // Tasks run in arrival order, one per frame, so a burst of ad callbacks is spread over several
    // frames.
    if (AdTaskQueue::Task task = adTaskQueue->TryDequeue()) task();
}

void ADComponent::on_destroy() {
    // The routines go first because they hold a raw pointer to this component and would otherwise
    // resume on it.
    world().routines().stop_all(this);
    // The ads were built with a reference to the network, so they are released before an owned
    // network is.
    mRewardAd.reset();
    mInterAd.reset();
    mShowingAds.clear();
    mOwnNetwork.reset();
    // With a null network, LoadAd returns at once.
    mNetwork = nullptr;
}

// Unscaled time keeps the ad intervals and cooldowns running while game time is slowed or stopped.
float ADComponent::RealTime() const {
    return static_cast<float>(world().time().unscaled_time);
}

// Loading -----------------------------------------------------------------------------------

bool ADComponent::IsAdReady(ADType type) const {
    switch (type) {
        case ADType::VideoAd:
            return mRewardAd && mRewardAd->IsLoaded();
        case ADType::InterAd:
            return mInterAd && mInterAd->IsLoaded();
    }
    return false;
}

void ADComponent::LoadAd(ADType type) {
    // A loaded ad is kept. In every other state the current ad is replaced by a new object with a
    // new request.
    if (IsAdReady(type) || !mNetwork) return;
    const sdk::AdRequest request;
    // Listeners share ownership of the queue, so one that fires late still has a valid queue to
    // push to.
    std::shared_ptr<AdTaskQueue> q = adTaskQueue;
    // Each listener only hands its task to the main thread.
    auto hand = [q](std::function<void()> task) { return [q, task] { q->Enqueue(task); }; };
    if (type == ADType::VideoAd) {
        Retire(std::move(mRewardAd));
        mRewardAd = std::make_unique<sdk::RewardedAd>(*mNetwork, viedoAdUnitId);
        sdk::AdListeners l;
        // Nothing to do on loading: readiness is asked for through IsAdReady whenever it matters.
        l.loaded = hand([] {});
        l.opening = hand([this] {
            SendEvent("Total_RewardedAd", "Total number of RewardAd the player watched.");
            lastShowAdTime = RealTime();
        });
        l.userEarnedReward = hand([this] {
            if (showVideoAdCallback) {
                // The callback is read when the task runs, so it is the one given to the latest
                // ShowVideoAd. Calling a copy keeps the running function alive if the reward
                // starts another video and overwrites the member.
                VideoAdCallback reward = showVideoAdCallback;  // it may replace itself
                reward();
            }
            SendEvent("EarnedReward", "Total number of User Earned Reward.");
        });
        l.closed = hand([this] {
            // Running from the queue, this can delete retired ads without doing so inside an ad's
            // own callback.
            ForgetClosedAds();
            LoadAd(ADType::VideoAd);
            lastShowAdTime = RealTime();
        });
        // Written out because this listener receives an error text, while hand builds listeners
        // without parameters.
        l.failedToShow = [q, this](const std::string&) {
            q->Enqueue([this] {
                SendEvent("AdFailedToShow_RewardedAd", "Total number of AdFailedToShow.");
            });
        };
        l.failedToLoad = [q, this](const std::string&) {
            q->Enqueue([this] {
                engine::log_info("RewardAdFailedToLoad");
                SendEvent("AdFailedToLoad_RewardedAd", "Total number of RewardAd Failed To Load.");
                // Each failure schedules the next attempt, so loading is retried after every 3
                // second pause until one succeeds.
                LoadAd(ADType::VideoAd, kRetryDelay);
            });
        };
        mRewardAd->SetListeners(std::move(l));
        mRewardAd->LoadAd(request);
        return;
    }
    // An interstitial still on screen must not be destroyed; Retire keeps that one alive instead.
    if (mInterAd && !mInterAd->IsShowing()) mInterAd->Destroy();
    Retire(std::move(mInterAd));
    mInterAd = std::make_unique<sdk::InterstitialAd>(*mNetwork, interAdUnitId);
    sdk::AdListeners l;
    l.loaded = hand([] {});
    l.failedToLoad = [q, this](const std::string&) {
        q->Enqueue([this] {
            engine::log_info("InterAdFailedToLoad");
            SendEvent("AdFailedToLoad_InterAd", "Total number of InterAd Failed To Load.");
            LoadAd(ADType::InterAd, kRetryDelay);
        });
    };
    l.closed = hand([this] {
        ForgetClosedAds();
        if (showInterAdCallback) {
            // Copied for the same reason as the video reward: the callback may call ShowInterAd,
            // which overwrites the member.
            InterAdCallback done = showInterAdCallback;
            done(ADResult::Close);
        }
        LoadAd(ADType::InterAd);
        // Both opening and closing stamp the time, so the interval in InterAdDue finally counts
        // from the moment the player is back in the game.
        lastShowAdTime = RealTime();
    });
    l.opening = hand([this] {
        SendEvent("Total_InterAd", "Total number of InterAd the player watched.");
        lastShowAdTime = RealTime();
    });
    mInterAd->SetListeners(std::move(l));
    mInterAd->LoadAd(request);
}

// An ad replaced while its card is up stays alive so that its reward and closing still
// arrive; dropping it would take the card away under the player.
void ADComponent::Retire(std::unique_ptr<sdk::Ad> ad) {
    // An ad that is not showing, or a null one, is not stored; the parameter owns it and deletes
    // it on return.
    if (ad && ad->IsShowing()) mShowingAds.push_back(std::move(ad));
}

// Called from both closed handlers, and it clears retired ads of either type.
void ADComponent::ForgetClosedAds() {
    std::erase_if(mShowingAds, [](const std::unique_ptr<sdk::Ad>& a) { return !a->IsShowing(); });
}

// The arguments are taken by value, so the coroutine keeps its own copies across the wait. The raw
// self pointer relies on on_destroy stopping the routines.
engine::Routine ADComponent::DelayedLoad(ADComponent* self, ADType type, float delay) {
    co_await engine::wait_real_seconds(delay);
    self->LoadAd(type);
}

void ADComponent::LoadAd(ADType type, float delay) {
    // Delays below one second, including zero and negative ones, load immediately without a
    // routine.
    if (delay < 1) {
        LoadAd(type);
        return;
    }
    // Registering the routine under this component is what lets stop_all(this) cancel a pending
    // retry.
    world().routines().start(this, DelayedLoad(this, type, delay));
}

// Limits loads asked for by players who tap while no ad is ready. A refused call leaves the time
// stamp alone, so repeated taps do not extend the cooldown.
void ADComponent::ForceLoadAd(ADType type) {
    if (RealTime() - lastForceLoadAdTime <= forceLoadAdCd) return;
    LoadAd(type);
    lastForceLoadAdTime = RealTime();
}

// Showing -----------------------------------------------------------------------------------

void ADComponent::ShowRewardAdNow() {
    if (mRewardAd) mRewardAd->Show();
}

void ADComponent::ShowVideoAd(std::string_view adPosTp, std::string_view adPos,
                              VideoAdCallback callback) {
    // Stored before any branch, because the reward task reads the member later, when the ad
    // reports that the reward was earned.
    showVideoAdCallback = callback;
    mAdPosType = adPosTp;
    mAdPos = adPos;
    // With ads skipped, the reward is granted at once and no ad object is touched.
    if (skipAd) {
        if (callback) callback();
        return;
    }
    // There is no return in this branch: after the toast the loading mask still opens, which gives
    // the requested ad a chance to arrive.
    if (!IsAdReady(ADType::VideoAd)) {
        ForceLoadAd(ADType::VideoAd);
        const fw::LocalizationComponent* localization = GF::Localization();
        ShowToast(localization
                      ? LocalizationExtension::GetLocalString(*localization, "Sponsor on the road~")
                      : std::string("Sponsor on the road~"));
    }
    BuiltinViewComponent* view = GF::BuiltinView();
    if (!view) {
        engine::log_warning("ADComponent: no launch view for the ad-loading mask");
        // Without the mask nothing can wait for a load, so only an ad that is ready now is shown.
        if (IsAdReady(ADType::VideoAd)) ShowRewardAdNow();
        return;
    }
    // The view calls back later, so the call is bound to this component being alive.
    // ShowRewardAdNow then reads mRewardAd afresh and uses an ad that was replaced in the
    // meantime.
    view->WaitAndShowVideoAd(engine::while_alive(*this, [this] { ShowRewardAdNow(); }));
}

void ADComponent::ShowInterAd(std::string_view adPosTp, std::string_view adPos,
                              InterAdCallback callback) {
    showInterAdCallback = callback;
    mAdPosType = adPosTp;
    mAdPos = adPos;
    if (skipAd) {
        // Reports Close, as a real interstitial does, so the caller continues the same way with
        // ads skipped.
        if (callback) callback(ADResult::Close);
        return;
    }
    // Unlike the video path this neither waits nor shows a toast: a missing ad is requested for a
    // later occasion.
    if (IsAdReady(ADType::InterAd))
        mInterAd->Show();
    else
        ForceLoadAd(ADType::InterAd);
}

bool ADComponent::InterAdDue() const {
    UserDataComponent* userData = GF::UserData();
    fw::ConfigComponent* config = GF::Config();
    if (!userData || !config) {
        engine::log_warning("ADComponent: no player data or configuration; no interstitial");
        return false;
    }
    if (userData->GAME_LEVEL() < kInterAdFromLevel) return false;
    // Rewarded videos update lastShowAdTime too, so they also postpone interstitials. With an
    // interval of 30 and a last ad at second 100, the next is due from second 130.
    return RealTime() - lastShowAdTime >= config->get_float("SHOW_AD_INTERVAL");
}

void ADComponent::TriggerInterAd() {
    engine::log_info("Show InterAD");
    // The null callback replaces one left from an earlier ShowInterAd, so closing this ad calls
    // nothing.
    ShowInterAd("过关插屏", "过关插屏", nullptr);
    SendEvent("ShowInterAd", "Show InterstitialAd when the level completed.");
}

void ADComponent::TryTriggerInterAd() {
    if (InterAdDue()) TriggerInterAd();
}

// Saved values ------------------------------------------------------------------------------

int ADComponent::FB_AD_COUNT() const {
    fw::SettingComponent* s = GF::Setting();
    // Without a settings component the counters read as 0 and writes to them are ignored.
    return s ? s->get_int(kFbAdCountKey, 0) : 0;
}
void ADComponent::SetFB_AD_COUNT(int value) {
    if (fw::SettingComponent* s = GF::Setting()) s->set_int(kFbAdCountKey, value);
}
int ADComponent::CLICK_FB_AD_COUNT() const {
    fw::SettingComponent* s = GF::Setting();
    return s ? s->get_int(kClickFbAdCountKey, 0) : 0;
}
void ADComponent::SetCLICK_FB_AD_COUNT(int value) {
    if (fw::SettingComponent* s = GF::Setting()) s->set_int(kClickFbAdCountKey, value);
}

namespace {

std::string ReadText(const char* key) {
    fw::SettingComponent* s = GF::Setting();
    return s ? s->get_string(key, kUnknown) : std::string(kUnknown);
}
void WriteText(const char* key, std::string_view value) {
    fw::SettingComponent* s = GF::Setting();
    if (!s) return;
    // Storing the placeholder for empty input means a reader sees "unknown" and not an empty text.
    s->set_string(key, value.empty() ? std::string(kUnknown) : std::string(value));
    // Saved at once, whereas the counter setters above only change the value in the settings
    // component.
    s->save();
}

}  // namespace

std::string ADComponent::MediaSource() const {
    return ReadText(kMediaSourceKey);
}
void ADComponent::SetMediaSource(std::string_view value) {
    WriteText(kMediaSourceKey, value);
}
std::string ADComponent::Country() const {
    return ReadText(kCountryKey);
}
void ADComponent::SetCountry(std::string_view value) {
    WriteText(kCountryKey, value);
}

bool ADComponent::IsOrganic() const {
    // State 1 means not organic, 2 organic and 0 undecided; an undecided player counts as organic.
    return organic_state != 1;
}

void ADComponent::SetIsOrganic(bool organic) {
    // Any value other than 0 also ends a running OrganicRoutine at its next check.
    organic_state = organic ? 2 : 1;
    if (fw::SettingComponent* s = GF::Setting()) s->set_bool(kIsOrganicKey, organic);
}

bool ADComponent::IsFbAdLimited() const {
    fw::ConfigComponent* config = GF::Config();
    if (!config) return false;
    const int shows = FB_AD_COUNT();
    // Few shows give no meaningful ratio. With a trigger of zero or more, this return also keeps
    // the divisor below above zero.
    if (shows <= config->get_int("FBAD_LIMIT_TRIGGER")) return false;
    // The casts avoid integer division. With a trigger of 10 and a ratio of 0.2, 5 clicks in 20
    // shows give 0.25 and the limit applies.
    return static_cast<float>(CLICK_FB_AD_COUNT()) / static_cast<float>(shows) >
           config->get_float("FBAD_LIMIT_RATIO");
}

// Analytics ---------------------------------------------------------------------------------

void ADComponent::SendEvent(std::string_view eventName, std::string_view description) {
    const sdk::EventParams parms{{"description", std::string(description)}};
    // Each SDK is served on its own, so one that is missing does not keep the event from the
    // other.
    if (mAttribution) mAttribution->SendEvent(std::string(eventName), parms);
    if (mAnalytics) mAnalytics->LogEvent(std::string(eventName), parms);
    if (!mAttribution && !mAnalytics)
        engine::log_warning("ADComponent: event '" + std::string(eventName) +
                            "' before the SDKs started is dropped");
}

// Builds one flat object in the order of the parameters, for example {"a":1,"b":true}; an empty
// list gives {}.
std::string ADComponent::ParmsToJson(const EventParms& parms) {
    std::string out = "{";
    bool first = true;
    for (const auto& [name, value] : parms) {
        if (!first) out += ',';
        first = false;
        AppendJsonString(out, name);
        out += ':';
        if (const auto* i = std::get_if<int64_t>(&value)) {
            out += std::to_string(*i);
        } else if (const auto* d = std::get_if<double>(&value)) {
            char buf[32];
            // Writes the shortest text that reads back as the same double, with a point as the
            // decimal sign in every locale.
            const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *d);
            out.append(buf, ec == std::errc() ? end : buf);
        } else if (const auto* b = std::get_if<bool>(&value)) {
            out += *b ? "true" : "false";
        } else {
            // The last alternative left is a string; std::get would throw for any other type, so a
            // new value type needs its own branch above.
            AppendJsonString(out, std::get<std::string>(value));
        }
    }
    out += '}';
    return out;
}

void ADComponent::LogEventTrelvan(std::string_view eventName, const EventParms& parms) {
    // The whole JSON text travels as the single "description" parameter, not as separate event
    // parameters.
    SendEvent(eventName, ParmsToJson(parms));
}

void ADComponent::SendADEvent(std::string_view eventName, ADType type, std::string_view adPosType,
                              std::string_view adPos) {
    const bool video = type == ADType::VideoAd;
    LogEventTrelvan(eventName, {{"ad_type", std::string(video ? "激励" : "插屏")},
                                {"ad_position", std::string(adPos)},
                                {"ad_position_type", std::string(adPosType)},
                                {"rit_id", video ? viedoAdUnitId : interAdUnitId}});
}

// Platform services -------------------------------------------------------------------------

void ADComponent::ShowToast(std::string_view content, const std::vector<std::string>& args) {
    // The placeholders are filled before the replaceable showToast function is called, so it
    // receives finished text.
    if (showToast) showToast(Format(content, args), kToastSeconds);
}

void ADComponent::MoveTaskToBack() {
    // Ends the game through the framework; it does not send it to the background.
    GF::Shutdown(fw::ShutdownType::Quit);
}

void ADComponent::OpenAppstore() {
    if (openAddress) openAddress(Format("market://details?id={0}", {PP_PACKAGE_ID}));
}

void ADComponent::OpenPolicy() {
    fw::ConfigComponent* config = GF::Config();
    if (!config) return;
    const std::string address = config->get_string("POLICY_ANDROID");
    // An unset or empty address does nothing.
    if (!address.empty() && openAddress) openAddress(address);
}

engine::Routine ADComponent::OrganicRoutine(ADComponent* self, float outTime,
                                            std::function<void(float)> onProgress,
                                            std::function<void()> onComplete) {
    float timer = 0;
    // A stored answer from an earlier run decides at once, so onComplete runs without any waiting
    // or progress report.
    if (fw::SettingComponent* s = GF::Setting(); s && s->has_setting(kIsOrganicKey))
        self->organic_state = s->get_bool(kIsOrganicKey) ? 2 : 1;
    else
        self->organic_state = 0;  // only the editor would know it is not organic
    for (;;) {
        // The single exit: an answer set from outside and the timeout below both finish here, so
        // onComplete runs once.
        if (self->organic_state != 0) {
            onComplete();
            co_return;
        }
        co_await engine::wait_seconds(kOrganicStep);
        timer += kOrganicStep;
        if (timer >= outTime) {
            // Running out of time stores organic as the answer, and the next pass of the loop then
            // completes. With outTime 0.5, progress is reported at 0.2 and 0.4 as 0.4 and 0.8, and
            // the step to 0.6 times out.
            self->SetIsOrganic(true);
            self->isOutTime = true;
        } else if (onProgress) {
            onProgress(std::clamp(outTime > 0 ? timer / outTime : 1.0f, 0.0f, 1.0f));
        }
    }
}

void ADComponent::RequestOrganicState(float outTime, std::function<void(float)> onProgress,
                                      std::function<void()> onComplete) {
    // The routine calls onComplete unchecked, and calling an empty std::function throws.
    // onProgress may be empty.
    if (!onComplete) {
        engine::log_error("RequestOrganicState needs a completion callback");
        return;
    }
    world().routines().start(
        this, OrganicRoutine(this, outTime, std::move(onProgress), std::move(onComplete)));
}

void ADComponent::OnInitSuccess() {
    engine::log_info("SundriftSDK OnInitSuccess");
}

// Only logs the data; organic_state is left for SetIsOrganic to change.
void ADComponent::OnConversionDataSuccess(const std::string& data) {
    engine::log_info("Attribution conversion data: " + data);
}

void ADComponent::OnConversionDataFail(const std::string& error) {
    engine::log_info("Attribution conversion data failed: " + error);
}

}  // namespace game
