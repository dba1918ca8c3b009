#pragma once
// Const: the game's top-level constants and the groups of names shared across the game.
// Enumerations name framework groups: the enumerator's name is the group's name (Name()).
#include <array>
#include <string>
#include <string_view>

namespace game::Const {

#ifndef PP_HOTFIX_URL
// No update server unless a build sets one with -DPP_HOTFIX_URL="https://...".
#define PP_HOTFIX_URL ""
#endif
// Root address of the update server: resources below "Android", the version file at
// "version.txt" (joined with UtilityExt::Path::GetCombinePath). The environment's
// PP_UPDATE_URL (which the program's --update-url sets) wins over the build's setting; with
// neither it is a loopback placeholder that nothing requests, since the resources are then
// packaged (HasHotfixUrl false).
std::string HotfixUrl();
bool HasHotfixUrl();
inline constexpr std::string_view HotfixUrlPlaceholder = "http://127.0.0.1:8000";
inline constexpr bool IsDebug = false;  // debugger window and the "Debug" version prefix
inline constexpr bool SkipAd = false;   // when set, ads are skipped and count as watched
inline constexpr bool IsEncrypt = true;
// Seconds before the close control of a reward screen appears.
inline constexpr float SHOW_CLOSE_INTERVAL = 2.5f;
inline constexpr float OUT_LINE_WIDTH = 2.0f;
inline constexpr std::array<int, 2> NEW_PLAYER_GUIDE_LEVEL = {1, 3};  // level ids
// Name of the on-screen joystick whose axes steer the car.
inline constexpr std::string_view JOYSTICK = "Steer";

// Keys are not compiled into the program: each is read from an environment variable
// ("PP_DES_KEY", "PP_RES_KEY") and falls back to a neutral development value of the same
// shape (8 characters; 13 letters and digits). Nothing in the game reads them today.
std::string DES_KEY();
std::string RES_KEY();

// Entity groups of the framework's entity manager.
enum class EntityGroup { Default = 0, Effect = 1, Cars = 2, Level = 3, UnRecycle = 4 };
// Sound groups; the name is also the settings key of the group's mute flag.
enum class SoundGroup { Sound = 0, Music = 1, Vibrate = 2 };
// UI groups of the framework's UI manager.
enum class UIGroup { UIForm = 0, Dialog = 1, Tips = 2 };

// The enumerator's name ("Effect", "Music", "Dialog"); "" for a value outside the enum.
std::string_view Name(EntityGroup group);
std::string_view Name(SoundGroup group);
std::string_view Name(UIGroup group);

namespace Setting {
inline constexpr std::string_view Language = "Setting.Language";
}  // namespace Setting

// Settings keys of the player data store.
namespace UserData {
inline constexpr std::string_view EXIT_TIME = "UserData.EXIT_TIME";
inline constexpr std::string_view MONEY = "UserData.MONEY";
inline constexpr std::string_view GUIDE_ON = "UserData.GUIDE_ON";
inline constexpr std::string_view SHOW_RATING_COUNT = "UserData.SHOW_RATING_COUNT";
inline constexpr std::string_view GAME_LEVEL = "UserData.GAME_LEVEL";
inline constexpr std::string_view CAR_SKIN_ID = "UserData.CAR_SKIN_ID";
inline constexpr std::string_view USER_ID = "UserData.USER_ID";
}  // namespace UserData

// Keys of a UI form's parameter dictionary.
namespace UIParmKey {
inline constexpr std::string_view EscapeClose = "EscapeClose";
inline constexpr std::string_view OpenAnimType = "OpenAnimType";
inline constexpr std::string_view CloseAnimType = "CloseAnimType";
inline constexpr std::string_view SortOrder = "SortOrder";
inline constexpr std::string_view OnButtonClick = "OnButtonClick";
inline constexpr std::string_view OnShow = "OnShow";
inline constexpr std::string_view OnHide = "OnHide";
}  // namespace UIParmKey

}  // namespace game::Const
