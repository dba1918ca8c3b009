/*
 * Keeps the stored audio and language settings in step with the live managers. The mute and volume
 * setters change the sound group first and then write the store, while the getters read only the
 * store. ApplySavedSettings relies on this at start-up by feeding stored values back through the
 * setters. The managers are looked up on each call, so they and their sound groups must exist
 * before it runs.
 */
#include "game/core/setting_extension.h"

#include <string>

#include "game/core/gf.h"

namespace game::SettingExtension {

namespace {

std::string VolumeKey(Const::SoundGroup group) {
    return std::string(Const::Name(group)) + ".Volume";
}

fw::SoundGroup* FindGroup(Const::SoundGroup group) {
    auto* sound = GF::Sound();
    return sound ? sound->get_sound_group(Const::Name(group)) : nullptr;
}

}  // namespace

bool GetMediaMute(const fw::SettingComponent& setting, Const::SoundGroup group) {
    return setting.get_bool(Const::Name(group), false);
}

void SetMediaMute(fw::SettingComponent& setting, Const::SoundGroup group, bool isMute) {
    fw::SoundGroup* g = FindGroup(group);
    if (!g) return;
    g->set_mute(isMute);
    setting.set_bool(std::string(Const::Name(group)), isMute);
}

float GetMediaVolume(const fw::SettingComponent& setting, Const::SoundGroup group) {
    return setting.get_float(VolumeKey(group), 1.f);
}

void SetMediaVolume(fw::SettingComponent& setting, Const::SoundGroup group, float volume) {
    fw::SoundGroup* g = FindGroup(group);
    if (!g) return;
    g->set_volume(volume);
    // Reads the volume back so that the store matches the group: a request of 1.5 is stored as 1.
    setting.set_float(VolumeKey(group), g->volume());
}

fw::Language GetLanguage(const fw::SettingComponent& setting) {
    const std::string name = setting.get_string(Const::Setting::Language);
    if (name.empty()) return fw::Language::Unspecified;
    return fw::parse_language(name).value_or(fw::Language::English);
}

void SetLanguage(fw::SettingComponent& setting, fw::Language lan, bool saveSetting) {
    const fw::Language narrowed =
        lan == fw::Language::ChineseSimplified || lan == fw::Language::ChineseTraditional
            ? lan
            : fw::Language::English;
    if (auto* localization = GF::Localization()) localization->set_language(narrowed);
    if (saveSetting)
        setting.set_string(std::string(Const::Setting::Language), fw::language_name(lan));
}

void ApplySavedSettings(fw::SettingComponent& setting) {
    auto* base = GF::Base();
    fw::Language language =
        base && base->editor_resource_mode && base->editor_language != fw::Language::Unspecified
            ? base->editor_language
            : GetLanguage(setting);
    if (language == fw::Language::Unspecified)
        if (auto* localization = GF::Localization()) language = localization->system_language();
    // Not storing the language here lets a player who never chose one keep following the device's
    // language at later starts.
    SetLanguage(setting, language, false);

    using Const::SoundGroup;
    // Writing a flag back to its own key looks idle, but the setter also pushes it to the sound
    // group, which does not read the store.
    for (SoundGroup g : {SoundGroup::Music, SoundGroup::Sound, SoundGroup::Vibrate})
        SetMediaMute(setting, g, GetMediaMute(setting, g));
    for (SoundGroup g : {SoundGroup::Music, SoundGroup::Sound})
        SetMediaVolume(setting, g, GetMediaVolume(setting, g));
}

}  // namespace game::SettingExtension
