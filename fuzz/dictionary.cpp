// A language dictionary (one JSON object of key -> text) read by the game's helper.
#include "framework/core/localization.h"
#include "fuzz_support.h"
#include "game/core/json_localization_helper.h"

void fuzz_one(std::string_view input) {
    fw::LocalizationComponent localization;
    game::JsonLocalizationHelper::ParseData(localization, input, {});
    (void)localization.get_raw_string("Game.Start");
}
