/*
 * Parses the dictionary text and passes its members to the localization manager one by one.
 * Unusable text is refused before anything is added, while an unusable member costs only itself.
 */
#include "game/core/json_localization_helper.h"

#include "platform/engine.h"
#include "platform/json.h"

namespace game {

bool JsonLocalizationHelper::ParseData(fw::LocalizationComponent& localization,
                                       std::string_view dictionary, const fw::UserData&) {
    // With false as the last argument, malformed text gives a discarded value instead of an
    // exception.
    const Json j = Json::parse(dictionary, nullptr, false);
    if (j.is_discarded() || !(j.is_object() || j.is_null())) {
        engine::log_error("Can not parse dictionary: the text is not a JSON object.");
        return false;
    }
    if (j.is_null()) return false;  // the JSON null: the load counts as failed
    for (auto& [key, value] : j.items()) {
        if (!value.is_string()) {
            engine::log_warning(
                engine::format_message("Dictionary key '{0}' has no text and is skipped.", {key}));
            continue;
        }
        localization.add_raw_string(key, value.get<std::string>());
    }
    // An empty object also counts as success.
    return true;
}

}  // namespace game
