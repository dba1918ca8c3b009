#pragma once
// The framework's sound manager, a component of the framework root node ("SoundComponent").
// It holds the sound groups and plays sounds by asset name in a group:
//
//   int id = sound.play_sound("Assets/MainGame/Audio/ui_click.wav", "Sound");
//   sound.stop_sound(id, 0.5f);  // fade out over half a second of real time
//
// A play request returns its serial id at once (ids count up from 1, never 0). A clip that
// was played before starts at once; otherwise its WAV is loaded through the resource
// manager and the sound starts when the load completes (a framework update later). Either
// way the outcome arrives as a queued PlaySoundSuccessEventArgs or PlaySoundFailureEventArgs
// on the event pool (when the world has one) and every failure is logged as a warning.
//
// Needs the world services engine::AudioDevice (at creation: the groups take its channels)
// and fw::ResourceComponent (at the first load). It registers itself as the world service
// fw::SoundComponent while it lives. Decoded clips are kept by asset name for reuse.
//
// Template fields: "groups": [ { "name": "Sound", "agents": 4, "mute": false, "volume": 1,
//   "avoid_being_replaced_by_same_priority": false }, ... ].
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/core/component.h"
#include "framework/core/params.h"
#include "framework/sound/sound_events.h"
#include "framework/sound/sound_group.h"

namespace engine {
class ComponentRegistry;
}

namespace fw {

struct SoundGroupDef {
    std::string name;
    int agents = 1;
    bool avoid_being_replaced_by_same_priority = false;
    bool mute = false;
    float volume = 1;
};

class SoundComponent : public engine::Component {
  public:
    SoundComponent();
    ~SoundComponent() override;

    // Groups ---------------------------------------------------------------------------
    // Adds a group. False (logged) for an empty or taken name. Before the component is
    // created the group is only noted and built at creation.
    bool add_sound_group(const SoundGroupDef& def);
    bool has_sound_group(std::string_view name) const;
    // The group, or null.
    SoundGroup* get_sound_group(std::string_view name) const;
    std::vector<SoundGroup*> get_all_sound_groups() const;
    size_t sound_group_count() const { return groups_.size(); }

    // Playing --------------------------------------------------------------------------
    // Requests a sound; returns its serial id. `priority` overrides params.priority.
    int play_sound(const std::string& asset_name, const std::string& group_name, int priority,
                   PlaySoundParams params = {}, UserData user_data = {});
    int play_sound(const std::string& asset_name, const std::string& group_name) {
        return play_sound(asset_name, group_name, 0);
    }
    // Stops a playing sound (fading out over `fade_out_seconds` of real time) or cancels a
    // loading one. False when the id is neither playing nor loading.
    bool stop_sound(int serial_id, float fade_out_seconds = 0);
    // Stops every playing sound of every group.
    void stop_all_loaded_sounds(float fade_out_seconds = 0);
    // Cancels every request still loading: those sounds never start and fire no event.
    void stop_all_loading_sounds();
    bool is_loading_sound(int serial_id) const { return loading_.count(serial_id) != 0; }
    std::vector<int> get_all_loading_sound_serial_ids() const;
    bool is_playing_sound(int serial_id) const;

    // Decoded clips kept for reuse.
    size_t cached_clip_count() const { return clips_.size(); }

  protected:
    void on_created() override;
    void on_destroy() override;

  private:
    friend void register_sound_components(engine::ComponentRegistry& registry);
    struct Request {
        int serial_id;
        std::string asset_name;
        std::string group_name;
        PlaySoundParams params;
        UserData user_data;
        double requested_at;  // real seconds
    };
    void start(const Request& request, const engine::AudioClipPtr& clip);
    void fail(const Request& request, PlaySoundErrorCode code, const std::string& message);
    void on_loaded(const Request& request, const std::string& bytes);
    double now() const;

    std::vector<SoundGroupDef> pending_groups_;  // from the template, built at creation
    std::vector<std::unique_ptr<SoundGroup>> groups_;
    engine::AudioDevice* device_ = nullptr;
    bool created_ = false;
    int next_serial_ = 0;
    std::set<int> loading_;
    std::map<std::string, engine::AudioClipPtr, std::less<>> clips_;
    // Set to false on destruction so late load callbacks do nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Registers "SoundComponent".
void register_sound_components(engine::ComponentRegistry& registry);

}  // namespace fw
