/*
 * Turns play requests into sounds on the agents of named groups and reports the outcome as events.
 * play_sound checks the group, the device and the agents, then starts a cached clip at once or
 * asks the resource component for the bytes, which on_loaded decodes, caches and starts. loading_
 * holds the serials that wait for bytes, and taking a serial out of it is how a request is
 * cancelled. Groups need the device, so those added before on_created are kept aside until then.
 */
#include "framework/sound/sound_component.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/templates.h"
#include "engine/core/world.h"
#include "framework/runtime/resource_component.h"

namespace fw {

const char* play_sound_error_name(PlaySoundErrorCode code) {
    switch (code) {
        case PlaySoundErrorCode::Unknown:
            return "Unknown";
        case PlaySoundErrorCode::SoundGroupNotExist:
            return "SoundGroupNotExist";
        case PlaySoundErrorCode::SoundGroupHasNoAgent:
            return "SoundGroupHasNoAgent";
        case PlaySoundErrorCode::LoadAssetFailure:
            return "LoadAssetFailure";
        case PlaySoundErrorCode::IgnoredDueToLowPriority:
            return "IgnoredDueToLowPriority";
        case PlaySoundErrorCode::NoAudioDevice:
            return "NoAudioDevice";
        case PlaySoundErrorCode::DeviceError:
            return "DeviceError";
    }
    // Reached only for a value outside the enum, such as a cast integer, so the caller still gets
    // a printable string.
    return "Unknown";
}

SoundComponent::SoundComponent() = default;

// Load callbacks hold only a weak pointer to this flag, so after destruction they find it false or
// expired. on_destroy clears it too; this covers a component destroyed without that call.
SoundComponent::~SoundComponent() {
    *alive_ = false;
}

void SoundComponent::on_created() {
    // Set before the groups are built, because add_sound_group tests it and would otherwise put
    // each definition back into pending_groups_.
    created_ = true;
    // Fetched before the groups are built, since their constructors take channels from it. With no
    // device the groups still exist, but have no agents.
    device_ = world().service<engine::AudioDevice>();
    if (!device_) engine::log_warning("Sound manager: the world has no audio device; sounds fail");
    world().set_service<SoundComponent>(this);
    std::vector<SoundGroupDef> defs = std::move(pending_groups_);
    pending_groups_.clear();
    for (const SoundGroupDef& def : defs) add_sound_group(def);
}

void SoundComponent::on_destroy() {
    *alive_ = false;
    loading_.clear();
    groups_.clear();  // gives the channels back while the device still exists
    clips_.clear();
    // Withdrawn only while the service still names this component, so another one registered since
    // then keeps its place.
    if (world().service<SoundComponent>() == this) world().set_service<SoundComponent>(nullptr);
}

double SoundComponent::now() const {
    // Unscaled time keeps durations and agent ages independent of the game's time scale. Before
    // creation the world is not asked and the time is 0.
    return created_ ? world().time().unscaled_time : 0;
}

bool SoundComponent::add_sound_group(const SoundGroupDef& def) {
    if (def.name.empty() || has_sound_group(def.name)) {
        engine::log_warning("Sound manager: cannot add sound group '" + def.name +
                            "': the name is empty or taken");
        return false;
    }
    if (!created_) {
        // has_sound_group sees only built groups, so the names still waiting are compared here.
        for (const SoundGroupDef& p : pending_groups_)
            if (p.name == def.name) return false;
        pending_groups_.push_back(def);
        return true;
    }
    auto group = std::make_unique<SoundGroup>(def.name, def.agents, device_);
    group->avoid_being_replaced_by_same_priority = def.avoid_being_replaced_by_same_priority;
    group->set_mute(def.mute);
    group->set_volume(def.volume);
    groups_.push_back(std::move(group));
    return true;
}

bool SoundComponent::has_sound_group(std::string_view name) const {
    return get_sound_group(name) != nullptr;
}

// Names are unique because add_sound_group refuses duplicates, so the first match is the only one.
// The pointer stays valid when further groups are added, as the vector holds owning pointers and
// not the groups themselves.
SoundGroup* SoundComponent::get_sound_group(std::string_view name) const {
    for (auto& g : groups_)
        if (g->name() == name) return g.get();
    return nullptr;
}

std::vector<SoundGroup*> SoundComponent::get_all_sound_groups() const {
    std::vector<SoundGroup*> out;
    for (auto& g : groups_) out.push_back(g.get());
    return out;
}

int SoundComponent::play_sound(const std::string& asset_name, const std::string& group_name,
                               int priority, PlaySoundParams params, UserData user_data) {
    params.priority = priority;
    // Incremented before use, so the first id is 1. SoundGroup marks a free agent with 0, so no
    // request may carry that value.
    const int serial = ++next_serial_;
    // Copies all that a later start needs, because a load can finish after the caller's strings
    // are gone.
    Request request{serial, asset_name, group_name, params, std::move(user_data), now()};

    SoundGroup* group = get_sound_group(group_name);
    if (!group) {
        fail(request, PlaySoundErrorCode::SoundGroupNotExist,
             "Sound group '" + group_name + "' is not exist.");
        return serial;
    }
    // Tested before the agent count: without a device each group has zero agents, and the request
    // would be reported as SoundGroupHasNoAgent instead.
    if (!device_) {
        fail(request, PlaySoundErrorCode::NoAudioDevice, "There is no audio device.");
        return serial;
    }
    if (group->agent_count() == 0) {
        fail(request, PlaySoundErrorCode::SoundGroupHasNoAgent,
             "Sound group '" + group_name + "' has no agent.");
        return serial;
    }
    // A cached clip skips loading_ altogether. The event is queued, so the caller has the serial
    // before a handler sees it.
    if (auto it = clips_.find(asset_name); it != clips_.end()) {
        start(request, it->second);
        return serial;
    }
    auto* resources = created_ ? world().service<ResourceComponent>() : nullptr;
    if (!resources) {
        fail(request, PlaySoundErrorCode::LoadAssetFailure, "There is no resource manager.");
        return serial;
    }
    // Entered before load_bytes, so that a callback run from within that call would find the
    // serial and not take the request for a cancelled one.
    loading_.insert(serial);
    // The callbacks capture this but may run after the component is gone, so they check this flag
    // before touching a member.
    std::weak_ptr<bool> alive = alive_;
    LoadAssetCallbacks callbacks;
    callbacks.success = [this, alive, request](const LoadedAsset& asset, float, const UserData&) {
        if (!alive.expired() && *alive.lock()) on_loaded(request, asset.data ? *asset.data : "");
    };
    callbacks.failure = [this, alive, request](const std::string&, LoadResourceStatus status,
                                               const std::string& error, const UserData&) {
        // The alive test comes first because loading_ is a member. A serial that is no longer in
        // the set was cancelled, and the failure is then neither logged nor reported.
        if (alive.expired() || !*alive.lock() || !loading_.erase(request.serial_id)) return;
        fail(request, PlaySoundErrorCode::LoadAssetFailure,
             std::string("Can not load sound asset (") + load_resource_status_name(status) +
                 (error.empty() ? ")." : "): " + error));
    };
    resources->load_bytes(asset_name, std::move(callbacks));
    return serial;
}

void SoundComponent::on_loaded(const Request& request, const std::string& bytes) {
    if (!loading_.erase(request.serial_id)) return;  // stopped while loading
    // Two requests for one asset can both miss the cache and load it. The second to arrive finds
    // the clip decoded for the first and shares it.
    engine::AudioClipPtr clip;
    if (auto it = clips_.find(request.asset_name); it != clips_.end())
        clip = it->second;
    else
        clip = device_->load_clip(request.asset_name, bytes);
    // Nothing is cached for a clip that cannot be decoded, so a later request for the same asset
    // loads it again.
    if (!clip) {
        fail(request, PlaySoundErrorCode::LoadAssetFailure, "The asset is not a playable sound.");
        return;
    }
    clips_[request.asset_name] = clip;
    start(request, clip);
}

// Shared end of the cached and the loaded path. The group is looked up again by name, since no
// group pointer is kept while a clip loads.
void SoundComponent::start(const Request& request, const engine::AudioClipPtr& clip) {
    SoundGroup* group = get_sound_group(request.group_name);
    if (!group) {  // the group went away while the clip loaded
        fail(request, PlaySoundErrorCode::SoundGroupNotExist,
             "Sound group '" + request.group_name + "' is not exist.");
        return;
    }
    // Each refusal gets its own error code and returns; only Played leaves the switch and goes on
    // to the success event.
    switch (group->play(request.serial_id, clip, request.params, now())) {
        case SoundGroup::PlayResult::Played:
            break;
        case SoundGroup::PlayResult::NoAgent:
            fail(request, PlaySoundErrorCode::SoundGroupHasNoAgent,
                 "Sound group '" + request.group_name + "' has no agent.");
            return;
        case SoundGroup::PlayResult::LowPriority:
            fail(request, PlaySoundErrorCode::IgnoredDueToLowPriority,
                 "Every agent of sound group '" + request.group_name +
                     "' plays a sound this one may not replace.");
            return;
        case SoundGroup::PlayResult::DeviceError:
            fail(request, PlaySoundErrorCode::DeviceError, "The audio device refused the sound.");
            return;
    }
    auto* events = world().service<EventComponent>();
    // The sound is already playing here; without an event component it just goes unreported.
    if (!events) return;
    auto args = events->acquire<PlaySoundSuccessEventArgs>();
    args->serial_id = request.serial_id;
    args->sound_asset_name = request.asset_name;
    args->sound_group_name = request.group_name;
    // Includes the loading time: a sound requested at 10.0 and started at 10.25 reports 0.25. A
    // cached clip reports about 0.
    args->duration = static_cast<float>(now() - request.requested_at);
    args->user_data = request.user_data;
    events->fire(this, std::move(args));
}

// The warning is logged in any case, the event only when there is a component to carry it. A
// request made before creation also ends here, as no group is built yet, hence the created_ test
// before the world is asked for a service.
void SoundComponent::fail(const Request& request, PlaySoundErrorCode code,
                          const std::string& message) {
    engine::log_warning("Play sound failure, asset name '" + request.asset_name +
                        "', sound group '" + request.group_name + "', error code '" +
                        play_sound_error_name(code) + "', error message '" + message + "'.");
    auto* events = created_ ? world().service<EventComponent>() : nullptr;
    if (!events) return;
    auto args = events->acquire<PlaySoundFailureEventArgs>();
    args->serial_id = request.serial_id;
    args->sound_asset_name = request.asset_name;
    args->sound_group_name = request.group_name;
    args->error_code = code;
    args->error_message = message;
    args->user_data = request.user_data;
    events->fire(this, std::move(args));
}

bool SoundComponent::stop_sound(int serial_id, float fade_out_seconds) {
    // The load itself is not aborted. Its callback finds the serial missing and returns, so the
    // bytes are not decoded or cached for this request, and the fade time has no use.
    if (loading_.erase(serial_id)) return true;
    for (auto& g : groups_)
        if (g->stop(serial_id, fade_out_seconds)) return true;
    return false;
}

void SoundComponent::stop_all_loaded_sounds(float fade_out_seconds) {
    // Requests still loading are not touched and can start afterwards; stop_all_loading_sounds
    // cancels those.
    for (auto& g : groups_) g->stop_all(fade_out_seconds);
}

void SoundComponent::stop_all_loading_sounds() {
    loading_.clear();
}

std::vector<int> SoundComponent::get_all_loading_sound_serial_ids() const {
    // The set is sorted and serials count up, so the ids come out in the order of the requests.
    return {loading_.begin(), loading_.end()};
}

// False for a sound that is still loading, and again once its clip has ended.
bool SoundComponent::is_playing_sound(int serial_id) const {
    for (auto& g : groups_)
        if (g->is_playing(serial_id)) return true;
    return false;
}

namespace {

// Absent keys keep the defaults of SoundGroupDef, while an unknown key is an error, so a
// misspelled one does not pass unnoticed. The result at the end is error.empty(), so the caller
// must pass in an empty error.
bool read_group(const engine::Json& j, SoundGroupDef& def, std::string& error) {
    if (!j.is_object()) {
        error = "expected a sound group object";
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        bool ok = false;
        if (key == "name")
            ok = engine::read_json_value(*it, def.name, error);
        else if (key == "agents")
            ok = engine::read_json_value(*it, def.agents, error);
        else if (key == "mute")
            ok = engine::read_json_value(*it, def.mute, error);
        else if (key == "volume")
            ok = engine::read_json_value(*it, def.volume, error);
        else if (key == "avoid_being_replaced_by_same_priority")
            ok = engine::read_json_value(*it, def.avoid_being_replaced_by_same_priority, error);
        else
            error = "unknown sound group key '" + key + "'";
        if (!ok) {
            // Adds the key only when the message does not contain it yet; the unknown-key message
            // already does.
            if (error.find(key) == std::string::npos) error = key + ": " + error;
            return false;
        }
    }
    // Checked after the loop because keys come in any order and the name may be absent. Both 0 and
    // 64 agents are accepted, 65 is refused.
    if (def.name.empty())
        error = "a sound group needs a name";
    else if (def.agents < 0 || def.agents > 64)
        error = "agents must be 0..64";
    return error.empty();
}

}  // namespace

void register_sound_components(engine::ComponentRegistry& registry) {
    registry.add<SoundComponent>("SoundComponent")
        .field("groups", [](SoundComponent& s, const engine::Json& j, std::string& error) {
            if (!j.is_array()) {
                error = "expected an array of sound groups";
                return false;
            }
            // Stops at the first bad entry, and groups added before it stay. The index counts from
            // 0, so 65 agents in the second entry gives "group 1: agents must be 0..64".
            for (size_t i = 0; i < j.size(); ++i) {
                SoundGroupDef def;
                if (!read_group(j[i], def, error)) {
                    error = "group " + std::to_string(i) + ": " + error;
                    return false;
                }
                // read_group has already refused an empty name, so a refusal here means that the
                // name is in use.
                if (!s.add_sound_group(def)) {
                    error = "group " + std::to_string(i) + ": the name '" + def.name + "' is taken";
                    return false;
                }
            }
            return true;
        });
}

}  // namespace fw
