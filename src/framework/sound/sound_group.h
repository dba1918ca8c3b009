#pragma once
// A sound group: a named set of agents, each owning one channel of the audio device, with a
// mute flag and a volume that apply to every agent of the group. When every agent is busy a
// new sound replaces the agent with the lowest priority below its own (the oldest among
// equals); with `avoid_being_replaced_by_same_priority` false, it may also replace the
// oldest agent of its own priority. Built and owned by SoundComponent.
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "framework/core/params.h"

namespace fw {

// How one sound plays. Times are real seconds; volumes are gains 0..1 (clamped).
struct PlaySoundParams {
    float time = 0;                    // start offset into the clip
    bool mute_in_sound_group = false;  // silent even while the group is not muted
    bool loop = false;
    int priority = 0;                 // higher wins when the group is full
    float volume_in_sound_group = 1;  // multiplied with the group's volume
    float fade_in_seconds = 0;
    float pitch = 1;  // kept for callers; the backends play at pitch 1
};

class SoundGroup {
  public:
    // Reserves up to `agent_count` channels of `device` (fewer, with a warning, when the
    // device runs out). `device` may be null: the group then has no agents.
    SoundGroup(std::string name, int agent_count, engine::AudioDevice* device);
    ~SoundGroup();  // stops its sounds and gives the channels back
    SoundGroup(const SoundGroup&) = delete;
    SoundGroup& operator=(const SoundGroup&) = delete;

    const std::string& name() const { return name_; }
    int agent_count() const { return static_cast<int>(agents_.size()); }
    // Agents that play a sound now.
    int playing_count() const;

    bool avoid_being_replaced_by_same_priority = false;

    bool mute() const { return mute_; }
    void set_mute(bool mute);
    // The group's volume, clamped to 0..1 (NaN counts as 0).
    float volume() const { return volume_; }
    void set_volume(float volume);

    // What a play attempt did.
    enum class PlayResult { Played, NoAgent, LowPriority, DeviceError };
    // Starts `clip` under `serial_id` on a free agent or one it may replace.
    PlayResult play(int serial_id, const engine::AudioClipPtr& clip, const PlaySoundParams& params,
                    double now_real_seconds);
    // Stops the sound with this serial id (fading out over `fade_out_seconds`). False when
    // no agent of this group plays it.
    bool stop(int serial_id, float fade_out_seconds);
    void stop_all(float fade_out_seconds);
    bool is_playing(int serial_id) const;
    // The device channel that plays this serial id, or -1.
    int channel_of(int serial_id) const;
    // The serial ids playing now, in agent order.
    std::vector<int> playing_serial_ids() const;

  private:
    struct Agent {
        int channel = -1;
        int serial_id = 0;  // 0: free (also once its clip has ended on the device)
        int priority = 0;
        bool mute_in_group = false;
        float volume_in_group = 1;
        double started_at = 0;  // real seconds, for "oldest"
    };
    bool busy(const Agent& a) const;
    Agent* pick_agent(int priority);
    void apply_volume(const Agent& a);

    std::string name_;
    engine::AudioDevice* device_;
    std::vector<Agent> agents_;
    bool mute_ = false;
    float volume_ = 1;
};

}  // namespace fw
