/*
 * Checks the SDK keys, keeps the started flags and turns events into JSON records for a journal.
 * Attribution needs Init and then Start, which is ignored until a key was accepted; Analytics does
 * both in BuildAndStart. Neither flag gates events: SendEvent and LogEvent append to the journal
 * in any state, so early events are kept. Social holds just a flag.
 */
#include "sdk/trackers.h"

#include <cctype>
#include <chrono>

#include "engine/core/log.h"

namespace sdk {

namespace {

bool IsKey(const std::string& key, size_t length, bool upperOnly) {
    if (key.size() != length) return false;
    // The character is taken as unsigned because std::isalnum is undefined for negative values,
    // which bytes above 127 would be where char is signed.
    for (unsigned char c : key) {
        if (!std::isalnum(c)) return false;
        if (upperOnly && std::islower(c)) return false;
    }
    return true;
}

nlohmann::json Record(const char* sdk, const std::string& name, const EventParams& params) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    // Starting from an explicit object makes an event without parameters carry {} instead of null.
    nlohmann::json p = nlohmann::json::object();
    for (const auto& [k, v] : params) p[k] = v;
    return {{"sdk", sdk}, {"event", name}, {"params", p}, {"time_ms", ms}};
}

std::string JoinPath(const std::string& folder, const char* file) {
    // An empty folder gives the bare file name, relative to the working directory; "data" and
    // "data/" both give "data/" plus the file.
    if (folder.empty()) return file;
    return folder.back() == '/' ? folder + file : folder + "/" + file;
}

}  // namespace

Attribution::Attribution(const std::string& dataFolder, JournalSettings settings)
    : journal_(JoinPath(dataFolder, kFileName), std::move(settings)) {}

void Attribution::Init(const std::string& devKey, ConversionListener* listener) {
    if (!IsKey(devKey, 22, false)) {
        engine::log_error("Attribution: the developer key is not 22 letters and digits");
        return;
    }
    listener_ = listener;
    initialised_ = true;
}

void Attribution::Start() {
    if (!initialised_) {
        engine::log_warning("Attribution: Start before a successful Init is ignored");
        return;
    }
    started_ = true;
    if (debugLog_) engine::log_debug("Attribution: started");
    if (listener_) listener_->OnConversionDataSuccess(R"({"af_status":"Organic"})");
}

void Attribution::SendEvent(const std::string& name, const EventParams& params) {
    journal_.Append(Record("attribution", name, params));
    if (debugLog_) engine::log_debug("Attribution: event " + name);
}

Analytics::Analytics(const std::string& dataFolder, JournalSettings settings)
    : journal_(JoinPath(dataFolder, kFileName), std::move(settings)) {}

void Analytics::BuildAndStart(const Builder& builder, const std::string& apiKey) {
    // Options are stored before the key check, so events logged after a refused key still carry
    // the app version.
    options_ = builder.options();
    if (!IsKey(apiKey, 20, true)) {
        engine::log_error("Analytics: the API key is not 20 upper-case letters and digits");
        return;
    }
    started_ = true;
    if (options_.logging) engine::log_info("Analytics: started, version " + options_.appVersion);
}

void Analytics::LogEvent(const std::string& name, const EventParams& params) {
    nlohmann::json record = Record("analytics", name, params);
    if (!options_.appVersion.empty()) record["app_version"] = options_.appVersion;
    journal_.Append(record);
    if (options_.logging && options_.logLevel == LogLevel::Verbose)
        engine::log_debug("Analytics: event " + name);
}

void Social::Initialize() {
    initialised_ = true;
    engine::log_info("Social: initialised");
}

}  // namespace sdk
