#pragma once
// UtilityExt: the game's stateless toolbox. Asset path templates tie the code to its
// content; Valuer holds the number formats the player sees (a point for decimals, commas
// between thousands); the rest are small helpers (angles, shuffling, digests).
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game::UtilityExt {

namespace Path {
// Asset names of the game's content; `name` may hold sub-folders ("Effect/Money").
std::string GetDataTablePath(std::string_view name);  // "Assets/MainGame/DataTable/{0}.txt"
std::string GetConfigPath(std::string_view name);     // "Assets/MainGame/Config/{0}.txt"
std::string GetLanguagePath(std::string_view name);   // "Assets/MainGame/Language/{0}.json"
// "Assets/MainGame/Audio/{0}": the name carries its own extension ("ui_click.wav").
std::string GetSoundPath(std::string_view name);
// Entity and UI form templates: "Assets/MainGame/Templates/Entity/{0}.json", ".../UI/{0}.json".
std::string GetEntityPath(std::string_view name);
std::string GetUIFormPath(std::string_view name);
// "Assets/MainGame/Textures/{0}": the name carries its extension.
std::string GetTexturePath(std::string_view fileName);
std::string GetScenePath(std::string_view name);     // "Assets/MainGame/Scene/{0}.scene.json"
std::string GetMaterialPath(std::string_view name);  // "Assets/MainGame/Material/{0}.mat"
// Joins the parts with "/" (a rooted part restarts the path) and turns "\" into "/".
std::string GetCombinePath(std::initializer_list<std::string_view> parts);
}  // namespace Path

namespace Valuer {
// The coin amount as shown everywhere: 999 -> "999", 1234 -> "1.23K", 123456 -> "123K",
// 1234567 -> "1.23M", 123456789 -> "123.5M". Breakpoints are fixed (999999 -> "1000K").
std::string ToCoins(int num);
std::string ToCoins(float num);  // ToCoins(RoundToInt(num))
// Nearest integer, halves away from zero (2.5 -> 3, -2.5 -> -3). NaN gives 0 and values
// beyond the int range saturate, so no caller meets undefined behaviour.
int RoundToInt(float value);
// Two decimals with group separators: 1234.5 -> "1,234.50".
std::string ToUsd(float usd);
std::string ToUsd(int64_t usdCent);  // ToUsd(usdCent * 0.01f)
// A whole value as its plain text ("3"); otherwise `dotNum` decimals with group separators.
std::string Float2String(float v, int dotNum);
// "hh:mm:ss" of a duration in seconds; whole days are dropped, negative durations shown
// by their magnitude.
std::string ToTime(float seconds);
// Masks the middle of a text with "*", counting characters as Unicode code points:
// longer than 5 keeps the first three and the last two; 3 to 5 keeps the first and the
// last; 1 or 2 characters stay as they are.
std::string HideChars(std::string_view text);
// `value` with `decimals` decimals (halves away from zero), trailing zeros dropped when
// `trim`, thousands grouped by commas when `group`. The formats above are built from it.
std::string FormatNumber(double value, int decimals, bool trim, bool group);
}  // namespace Valuer

namespace Math {
// Degrees in 0..360 to -180..180: angle - 360 above 180, else unchanged (180 stays 180).
float ClampAngle(float angle);
}  // namespace Math

namespace ArrayExt {
// Shuffles in place by count / 2 random swaps: each picks j uniformly in [0, count / 2]
// and swaps elements j and count - 1 - j.
template <class T, class Rng>
void Disorder(std::vector<T>& list, Rng& rng) {
    const size_t half = list.size() / 2;
    std::uniform_int_distribution<size_t> pick(0, half);
    for (size_t i = 0; i < half; ++i) {
        const size_t j = pick(rng);
        using std::swap;
        swap(list[j], list[list.size() - 1 - j]);
    }
}
// The same with a freshly seeded generator.
template <class T>
void Disorder(std::vector<T>& list) {
    std::mt19937 rng{std::random_device{}()};
    Disorder(list, rng);
}
}  // namespace ArrayExt

namespace MD5_32 {
// MD5 of the text's bytes as 32 upper-case hexadecimal digits.
std::string Encrypt(std::string_view text);
}  // namespace MD5_32

namespace XOR {
// Each byte XORed with the key's bytes, repeating the key; an empty key changes nothing.
// Applying it twice with the same key gives the bytes back.
std::vector<uint8_t> Xor(const std::vector<uint8_t>& bytes, std::string_view key);
}  // namespace XOR

namespace DES {
// Pass-through: the text comes back unchanged and the key is not used.
std::string Encrypt(std::string_view text, std::string_view key);
std::string Decrypt(std::string_view text, std::string_view key);
}  // namespace DES

// Whole seconds since 1970-01-01 00:00:00 UTC, in decimal.
std::string GetTimeStamp();

}  // namespace game::UtilityExt
