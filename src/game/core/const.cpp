/*
 * Resolves settings that the environment may override and turns group enumerators into their text
 * names. Nothing is cached: the environment is read at each call.
 */
#include "game/core/const.h"

#include <cstdlib>

namespace game::Const {

namespace {
// A variable that is set but empty counts as unset and gives the fallback.
std::string FromEnvironment(const char* name, std::string_view fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string(fallback);
}
}  // namespace

std::string HotfixUrl() {
    return FromEnvironment("PP_UPDATE_URL", *PP_HOTFIX_URL ? PP_HOTFIX_URL : HotfixUrlPlaceholder);
}

// Makes the same two tests as HotfixUrl, so it is true just when that address comes from the
// environment or the build. Change both together.
bool HasHotfixUrl() {
    const char* v = std::getenv("PP_UPDATE_URL");
    return (v && *v) || *PP_HOTFIX_URL;
}

std::string DES_KEY() {
    return FromEnvironment("PP_DES_KEY", "devkey00");
}
std::string RES_KEY() {
    return FromEnvironment("PP_RES_KEY", "devreskey0000");
}

// Without a default case a compiler can warn about an enumerator that has no name here.
std::string_view Name(EntityGroup group) {
    switch (group) {
        case EntityGroup::Default:
            return "Default";
        case EntityGroup::Effect:
            return "Effect";
        case EntityGroup::Cars:
            return "Cars";
        case EntityGroup::Level:
            return "Level";
        case EntityGroup::UnRecycle:
            return "UnRecycle";
    }
    return "";
}

std::string_view Name(SoundGroup group) {
    switch (group) {
        case SoundGroup::Sound:
            return "Sound";
        case SoundGroup::Music:
            return "Music";
        case SoundGroup::Vibrate:
            return "Vibrate";
    }
    return "";
}

std::string_view Name(UIGroup group) {
    switch (group) {
        case UIGroup::UIForm:
            return "UIForm";
        case UIGroup::Dialog:
            return "Dialog";
        case UIGroup::Tips:
            return "Tips";
    }
    return "";
}

}  // namespace game::Const
