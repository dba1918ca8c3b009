/*
 * Looks up display texts and can upper-case them for English. Results are copies, so changing one
 * leaves the dictionary alone.
 */
#include "game/core/localization_extension.h"

namespace game::LocalizationExtension {

std::string GetLocalString(const fw::LocalizationComponent& localization, std::string_view key) {
    const std::string* text = localization.find_raw_string(key);
    return text ? *text : std::string(key);
}

std::string GetLocalString(const fw::LocalizationComponent& localization, std::string_view key,
                           bool toUpper) {
    std::string text = GetLocalString(localization, key);
    // Applies to a key returned as its own text too: "level {0}" becomes "LEVEL {0}".
    if (toUpper && localization.language() == fw::Language::English)
        for (char& c : text)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace game::LocalizationExtension
