#pragma once
// Every dictionary key the game looks up. The content check reads these lists and fails
// when a shipped dictionary lacks one, so a key used anywhere belongs here: code keys in
// kCodeKeys, keys of localized labels in UI and scene templates in kLabelKeys.
// Keys are mostly the English texts themselves, so a missing entry still reads well.
#include <array>
#include <string_view>

namespace game::LocalizationKeys {

// Looked up by code through LocalizationExtension::GetLocalString.
inline constexpr std::string_view LEVEL_N = "LEVEL {0}";        // HUD and menu; {0} level id
inline constexpr std::string_view PART_N = "PART {0}";          // mission banner; {0} mission
inline constexpr std::string_view FINISH = "FINISH";            // label of the last lot
inline constexpr std::string_view CHECK_POINT = "CHECK POINT";  // label of the other lots
inline constexpr std::string_view NEED_COINS =                  // shop toast; {0} coins missing
    "You need {0} coins more to unlock the next one.";
inline constexpr std::string_view UNLOCK = "UNLOCK";  // skin unlock buttons
inline constexpr std::string_view LOSE_IT = "LOSE IT";
inline constexpr std::string_view NO_THANKS = "NO,THANKS";
inline constexpr std::string_view SPONSOR_ON_THE_ROAD = "Sponsor on the road~";  // ad toast
inline constexpr std::string_view ENJOYING_N =  // rating dialog; {0} product name
    "Enjoying {0}?\n<size=30>Tap a star to rate it.</size>";
inline constexpr std::string_view TIPS = "TIPS";    // title of the launch view's tips dialog
inline constexpr std::string_view RETRY = "RETRY";  // its button after a failed load
inline constexpr std::string_view LOAD_FAILED =     // its text after a failed load
    "Loading failed. Please try again.";

inline constexpr std::array<std::string_view, 13> kCodeKeys = {
    LEVEL_N, PART_N,  FINISH,      CHECK_POINT,         NEED_COINS,
    UNLOCK,  LOSE_IT, NO_THANKS,   SPONSOR_ON_THE_ROAD, ENJOYING_N,
    TIPS,    RETRY,   LOAD_FAILED,
};

// Keys carried by localized labels of the forms and scenes (the label's key marker).
inline constexpr std::array<std::string_view, 32> kLabelKeys = {
    // menu and level select
    "TAP TO START",
    "LEVEL",
    "SELECT LEVEL",
    "SHOP",
    // shop and skin unlock
    "SKINS",
    "BUY",
    "FREE",
    "GET COINS",
    "NEW SKIN",
    "SPEED",
    "HANDLING",
    "BRAKE",
    // result screen
    "LEVEL COMPLETE",
    "LEVEL FAILED",
    "NEXT",
    "REPLAY",
    "CLAIM",
    "REWARD",
    // settings and dialogs
    "SETTINGS",
    "SOUND",
    "VIBRATION",
    "RATE US",
    "HOME",
    "RESTART",
    "PRIVACY POLICY",
    "RATE",
    "OK",
    "CANCEL",
    "BACK",
    "TIPS",
    // launch view and HUD
    "Loading...",
    "Drag to steer",
};

}  // namespace game::LocalizationKeys
