#pragma once
// JsonLocalizationHelper: reads a language dictionary written as one JSON object of
// key -> translation (both strings) into the localization manager.
#include <string_view>

#include "platform/framework.h"

namespace game {

class JsonLocalizationHelper : public fw::LocalizationHelper {
  public:
    // Adds every member as a raw string (a key already present keeps its first text).
    // False for the JSON null and for text that is not a JSON object (logged as an error);
    // members whose value is not a string are skipped with a warning.
    static bool ParseData(fw::LocalizationComponent& localization, std::string_view dictionary,
                          const fw::UserData& userData);

    // The framework's hook.
    bool parse_data(fw::LocalizationComponent& localization, std::string_view dictionary,
                    const fw::UserData& userData) override {
        return ParseData(localization, dictionary, userData);
    }
};

}  // namespace game
