#pragma once
// The local install-attribution, analytics and social SDKs.
//
// Attribution and analytics write each event to their own journal in the data folder
// ("attribution.jsonl", "analytics.jsonl"; see event_journal.h), as
//   {"sdk":"analytics","event":NAME,"params":{...},"time_ms":UNIX_MS}
// Their keys are never written to the journal or the log. Collector addresses come from
// PP_ATTRIBUTION_COLLECTOR and PP_ANALYTICS_COLLECTOR unless given.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "sdk/event_journal.h"

namespace sdk {

using EventParams = std::map<std::string, std::string>;

// What the attribution SDK reports about the install. Called on the thread that calls
// Attribution::Start.
class ConversionListener {
  public:
    virtual ~ConversionListener() = default;
    virtual void OnConversionDataSuccess(const std::string& data) = 0;
    virtual void OnConversionDataFail(const std::string& error) = 0;
    virtual void OnAppOpenAttribution(const std::string& data) = 0;
    virtual void OnAppOpenAttributionFailure(const std::string& error) = 0;
};

class Attribution {
  public:
    static constexpr const char* kFileName = "attribution.jsonl";
    Attribution(const std::string& dataFolder, JournalSettings settings);
    explicit Attribution(const std::string& dataFolder)
        : Attribution(dataFolder, JournalSettings::FromEnvironment("PP_ATTRIBUTION_COLLECTOR")) {}

    void SetDebugLog(bool on) { debugLog_ = on; }
    // A key that is not 22 letters and digits is refused with an error (Start then does
    // nothing). `listener` may be null and must outlive this object.
    void Init(const std::string& devKey, ConversionListener* listener);
    // Reports the install as organic to the listener (nothing on this machine attributes it).
    void Start();
    void SendEvent(const std::string& name, const EventParams& params);
    bool started() const { return started_; }
    EventJournal& journal() { return journal_; }

  private:
    EventJournal journal_;
    ConversionListener* listener_ = nullptr;
    bool debugLog_ = false;
    bool initialised_ = false;
    bool started_ = false;
};

class Analytics {
  public:
    static constexpr const char* kFileName = "analytics.jsonl";
    enum class LogLevel { Verbose, Debug, Info, Warning, Error };
    struct Options {
        bool crashReporting = false;
        bool logging = false;  // the SDK's own log lines
        LogLevel logLevel = LogLevel::Info;
        bool pushMessaging = false;
        bool performanceMetrics = false;
        std::string appVersion;
    };
    // Fluent options, as the SDK's builder takes them.
    class Builder {
      public:
        Builder& WithCrashReporting(bool on) {
            o_.crashReporting = on;
            return *this;
        }
        Builder& WithLogEnabled(bool on) {
            o_.logging = on;
            return *this;
        }
        Builder& WithLogLevel(LogLevel level) {
            o_.logLevel = level;
            return *this;
        }
        Builder& WithPushMessaging(bool on) {
            o_.pushMessaging = on;
            return *this;
        }
        Builder& WithPerformanceMetrics(bool on) {
            o_.performanceMetrics = on;
            return *this;
        }
        Builder& WithAppVersion(std::string v) {
            o_.appVersion = std::move(v);
            return *this;
        }
        const Options& options() const { return o_; }

      private:
        Options o_;
    };

    Analytics(const std::string& dataFolder, JournalSettings settings);
    explicit Analytics(const std::string& dataFolder)
        : Analytics(dataFolder, JournalSettings::FromEnvironment("PP_ANALYTICS_COLLECTOR")) {}

    // A key that is not 20 upper-case letters and digits is refused with an error; events
    // are still kept.
    void BuildAndStart(const Builder& builder, const std::string& apiKey);
    void LogEvent(const std::string& name, const EventParams& params);
    bool started() const { return started_; }
    const Options& options() const { return options_; }
    EventJournal& journal() { return journal_; }

  private:
    EventJournal journal_;
    Options options_;
    bool started_ = false;
};

class Social {
  public:
    void Initialize();
    bool initialised() const { return initialised_; }

  private:
    bool initialised_ = false;
};

}  // namespace sdk
