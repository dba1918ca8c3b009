#pragma once
// LocalizationExtension: texts of the current language's dictionary. A key the dictionary
// lacks is shown as itself, so keys are written as readable English ("LEVEL {0}").
// Formatting "{0}" is the caller's (engine::format_message).
#include <string>
#include <string_view>

#include "platform/framework.h"

namespace game::LocalizationExtension {

// The translation of `key`, or `key` itself when the dictionary has none.
std::string GetLocalString(const fw::LocalizationComponent& localization, std::string_view key);
// The same; with toUpper and the current language English, in upper case (ASCII letters;
// other characters stay). The Chinese languages are returned unchanged.
std::string GetLocalString(const fw::LocalizationComponent& localization, std::string_view key,
                           bool toUpper);

}  // namespace game::LocalizationExtension
