#pragma once
// SoundExtension: sounds in the game's sound groups, and device vibration.
#include <string_view>

#include "platform/framework.h"

namespace game::SoundExtension {

// Plays the asset GetSoundPath(name) ("ui_click.wav": the name carries its extension) in
// the group "Sound" at priority 0. Returns the sound's serial id (the sound itself starts
// once its clip has loaded).
int PlayEffect(fw::SoundComponent& sound, std::string_view name, bool isLoop = false);
// The same in the group "Music", always looped.
int PlayBGM(fw::SoundComponent& sound, std::string_view name);
// Unless the group "Vibrate" is muted (or missing): vibrates the device once (the world
// service engine::Vibrator, when there is one) and, with shakeCamera, shakes the main
// camera for 0.2 s of game time, afterwards putting it back at (0, 0, its z).
void PlayVibrate(fw::SoundComponent& sound, bool shakeCamera);

}  // namespace game::SoundExtension
