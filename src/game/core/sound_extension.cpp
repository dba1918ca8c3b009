/*
 * Sends effects and music through one helper, which turns the name into an asset path and the
 * group into its name. Vibration plays no sound: it drives the device and the camera directly, and
 * its sound group serves only as a switch.
 */
#include "game/core/sound_extension.h"

#include <string>

#include "game/core/const.h"
#include "game/core/utility_ext.h"
#include "platform/engine.h"
#include "platform/tween.h"

namespace game::SoundExtension {

namespace {

int Play(fw::SoundComponent& sound, std::string_view name, Const::SoundGroup group, bool loop) {
    fw::PlaySoundParams params;
    params.loop = loop;
    return sound.play_sound(UtilityExt::Path::GetSoundPath(name), std::string(Const::Name(group)),
                            0, params);
}

}  // namespace

int PlayEffect(fw::SoundComponent& sound, std::string_view name, bool isLoop) {
    return Play(sound, name, Const::SoundGroup::Sound, isLoop);
}

int PlayBGM(fw::SoundComponent& sound, std::string_view name) {
    return Play(sound, name, Const::SoundGroup::Music, true);
}

void PlayVibrate(fw::SoundComponent& sound, bool shakeCamera) {
    fw::SoundGroup* group = sound.get_sound_group(Const::Name(Const::SoundGroup::Vibrate));
    if (!group) {
        engine::log_warning("PlayVibrate: there is no sound group 'Vibrate'.");
        return;
    }
    // Checked before both effects, so muting the group stops the camera shake as well as the
    // device vibration.
    if (group->mute()) return;
    engine::World& world = sound.world();
    if (auto* vibrator = world.service<engine::Vibrator>()) vibrator->vibrate();
    engine::Camera* camera = engine::Camera::main(world);
    auto* tweens = world.service<tween::TweenManager>();
    if (!camera || !shakeCamera || !tweens) return;
    // The callback runs after the shake, when another camera may be the main one, so it looks the
    // camera up again.
    tweens->shake_position(camera->node(), 0.2f, 0.1f, 10, 90, true).on_complete([&world] {
        if (engine::Camera* main = engine::Camera::main(world)) {
            const engine::Vec3 p = main->node().position();
            main->node().set_position({0, 0, p.z});
        }
    });
}

}  // namespace game::SoundExtension
