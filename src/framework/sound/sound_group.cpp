/*
 * Shares a fixed set of device channels, one per agent, among the sounds of a group. play takes a
 * free agent or one it may replace, and records the serial only after the device has accepted the
 * clip. An agent is busy while it has a serial and its channel is playing, so a clip that ends
 * frees its agent without any call. The device must outlive the group, which returns the channels
 * in its destructor.
 */
#include "framework/sound/sound_group.h"

#include "engine/core/log.h"

namespace fw {

SoundGroup::SoundGroup(std::string name, int agent_count, engine::AudioDevice* device)
    : name_(std::move(name)), device_(device) {
    for (int i = 0; i < agent_count && device_; ++i) {
        const int channel = device_->acquire_channel();
        if (channel < 0) {
            engine::log_warning("Sound group '" + name_ + "' gets " + std::to_string(i) + " of " +
                                std::to_string(agent_count) +
                                " agents: the audio device has no more channels");
            break;
        }
        agents_.push_back(Agent{channel});
    }
}

SoundGroup::~SoundGroup() {
    // A null device needs no test here, because the constructor then added no agents.
    for (const Agent& a : agents_) device_->release_channel(a.channel);
}

bool SoundGroup::busy(const Agent& a) const {
    // Both conditions matter: a stopped sound may still be fading on its channel but has serial 0,
    // and an ended clip leaves its serial behind on a silent channel.
    return a.serial_id != 0 && device_->is_playing(a.channel);
}

int SoundGroup::playing_count() const {
    int n = 0;
    for (const Agent& a : agents_) n += busy(a) ? 1 : 0;
    return n;
}

void SoundGroup::apply_volume(const Agent& a) {
    const bool silent = mute_ || a.mute_in_group;
    // A group volume of 0.5 and an agent volume of 0.4 give 0.2. Muting sends 0 but keeps both
    // stored values, so unmuting brings back the same gain.
    device_->set_volume(a.channel, silent ? 0.f : volume_ * engine::clamp_gain(a.volume_in_group));
}

void SoundGroup::set_mute(bool mute) {
    mute_ = mute;
    for (const Agent& a : agents_) apply_volume(a);
}

void SoundGroup::set_volume(float volume) {
    volume_ = engine::clamp_gain(volume);
    for (const Agent& a : agents_) apply_volume(a);
}

SoundGroup::Agent* SoundGroup::pick_agent(int priority) {
    // A free agent first; a channel still fading out a stopped sound counts as free.
    for (Agent& a : agents_)
        if (!busy(a)) return &a;
    Agent* best = nullptr;
    for (Agent& a : agents_) {
        // With agents of priority 2, 1 and 1, a newcomer of priority 3 takes the older of the two
        // 1s. A newcomer of priority 1 may take it only if the avoid flag is false, and one of
        // priority 0 gets null.
        const bool may_replace = a.priority < priority ||
                                 (a.priority == priority && !avoid_being_replaced_by_same_priority);
        if (!may_replace) continue;
        if (!best || a.priority < best->priority ||
            (a.priority == best->priority && a.started_at < best->started_at))
            best = &a;
    }
    return best;
}

SoundGroup::PlayResult SoundGroup::play(int serial_id, const engine::AudioClipPtr& clip,
                                        const PlaySoundParams& params, double now) {
    if (agents_.empty()) return PlayResult::NoAgent;
    Agent* agent = pick_agent(params.priority);
    if (!agent) return PlayResult::LowPriority;
    // Cleared before the device is asked, so that after a refusal the agent is free and does not
    // answer to the replaced sound's serial.
    agent->serial_id = 0;
    agent->priority = params.priority;
    agent->mute_in_group = params.mute_in_sound_group;
    agent->volume_in_group = engine::clamp_gain(params.volume_in_sound_group);
    agent->started_at = now;
    const bool silent = mute_ || agent->mute_in_group;
    engine::AudioPlay play;
    play.loop = params.loop;
    play.volume = silent ? 0.f : volume_ * agent->volume_in_group;
    play.fade_in_seconds = params.fade_in_seconds;
    play.start_seconds = params.time;
    if (!device_->play(agent->channel, clip, play)) return PlayResult::DeviceError;
    agent->serial_id = serial_id;
    return PlayResult::Played;
}

bool SoundGroup::stop(int serial_id, float fade_out_seconds) {
    for (Agent& a : agents_) {
        // The busy test makes this return false for a sound whose clip has already ended.
        if (a.serial_id != serial_id || !busy(a)) continue;
        device_->stop(a.channel, fade_out_seconds);
        a.serial_id = 0;
        return true;
    }
    return false;
}

void SoundGroup::stop_all(float fade_out_seconds) {
    for (Agent& a : agents_) {
        if (busy(a)) device_->stop(a.channel, fade_out_seconds);
        // Also clears serials left by clips that ended by themselves.
        a.serial_id = 0;
    }
}

bool SoundGroup::is_playing(int serial_id) const {
    return channel_of(serial_id) >= 0;
}

int SoundGroup::channel_of(int serial_id) const {
    if (serial_id == 0) return -1;
    for (const Agent& a : agents_)
        if (a.serial_id == serial_id && busy(a)) return a.channel;
    return -1;
}

std::vector<int> SoundGroup::playing_serial_ids() const {
    std::vector<int> ids;
    for (const Agent& a : agents_)
        if (busy(a)) ids.push_back(a.serial_id);
    return ids;
}

}  // namespace fw
