#pragma once
// UIViews: the ids of the game's forms, each the row id of the form in the UI table.
#include <cstdint>

namespace game {

enum class UIViews : int32_t {
    GameUIForm = 1,
    SettingDialog = 2,
    StarRateDialog = 3,
    TipsDialog = 4,
    CommonDialog = 5,
    ToastTips = 6,
    GameOverUIForm = 7,
    MenuUIForm = 8,
    ShopUIForm = 9,
    LevelUIForm = 10,
    RewardUIForm = 11,
};

}  // namespace game
