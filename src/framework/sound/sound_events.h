#pragma once
// The sound manager's events, fired queued on the framework's event pool (delivered at the
// framework's next update): a play request that started, and one that could not.
#include <string>

#include "framework/core/event.h"
#include "framework/core/params.h"

namespace fw {

// Why a play request failed.
enum class PlaySoundErrorCode {
    Unknown = 0,
    SoundGroupNotExist,       // no group of that name
    SoundGroupHasNoAgent,     // the group has no agents (no channels)
    LoadAssetFailure,         // the asset is missing or is not a playable WAV
    IgnoredDueToLowPriority,  // every agent plays something that may not be replaced
    NoAudioDevice,            // the world has no audio device service
    DeviceError,              // the device refused the clip (logged by the device)
};

const char* play_sound_error_name(PlaySoundErrorCode code);

class PlaySoundSuccessEventArgs : public GameEventArgs {
  public:
    static constexpr int EventId = event_id_of("PlaySoundSuccessEventArgs");
    int Id() const override { return EventId; }
    void Clear() override { *this = PlaySoundSuccessEventArgs{}; }

    int serial_id = 0;
    std::string sound_asset_name;
    std::string sound_group_name;
    float duration = 0;  // real seconds from the request to the start
    UserData user_data;
};

class PlaySoundFailureEventArgs : public GameEventArgs {
  public:
    static constexpr int EventId = event_id_of("PlaySoundFailureEventArgs");
    int Id() const override { return EventId; }
    void Clear() override { *this = PlaySoundFailureEventArgs{}; }

    int serial_id = 0;
    std::string sound_asset_name;
    std::string sound_group_name;
    PlaySoundErrorCode error_code = PlaySoundErrorCode::Unknown;
    std::string error_message;
    UserData user_data;
};

}  // namespace fw
