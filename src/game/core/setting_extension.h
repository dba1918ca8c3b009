#pragma once
// SettingExtension: the player's settings in the settings store under the game's keys.
// Mute flags are stored under the sound group's name ("Sound", "Music", "Vibrate"),
// volumes under "{group}.Volume", the language under "Setting.Language" (its name).
// Writes go to the store without a save; they become durable at its next save.
//
// The sound manager and the localization manager come from GF (GF::Sound(),
// GF::Localization()).
#include "game/core/const.h"
#include "platform/framework.h"

namespace game::SettingExtension {

// The stored mute flag of the group; false when absent.
bool GetMediaMute(const fw::SettingComponent& setting, Const::SoundGroup group);
// Mutes the sound manager's group and stores the flag; nothing at all when the sound
// manager has no such group.
void SetMediaMute(fw::SettingComponent& setting, Const::SoundGroup group, bool isMute);
// The stored volume of the group (gain 0..1); 1 when absent.
float GetMediaVolume(const fw::SettingComponent& setting, Const::SoundGroup group);
// Sets the group's volume and stores the volume the group then reports (clamped to 0..1);
// nothing when there is no such group.
void SetMediaVolume(fw::SettingComponent& setting, Const::SoundGroup group, float volume);

// The stored language: Unspecified when absent or empty, English for a text that is not
// exactly a language's name, else that language.
fw::Language GetLanguage(const fw::SettingComponent& setting);
// Makes the localization manager's language ChineseSimplified, ChineseTraditional or, for
// any other value, English. With saveSetting the name of `lan` itself is stored.
void SetLanguage(fw::SettingComponent& setting, fw::Language lan, bool saveSetting);

// The start-up application of the saved settings (once, before anything plays or shows
// text): the language (the editor language in editor resource mode, else the stored one,
// else the device's), narrowed and not stored; then the stored mute flags of Music, Sound
// and Vibrate and the volumes of Music and Sound are applied to the sound groups again.
void ApplySavedSettings(fw::SettingComponent& setting);

}  // namespace game::SettingExtension
