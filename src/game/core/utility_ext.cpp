/*
 * Builds the texts and small values that the rest of the game asks for, keeping no state between
 * calls. Template paths go through Fill, while GetCombinePath joins its parts itself. Number texts
 * meet in FormatNumber, which takes rounded digits from RoundedDigits and then adds sign, commas
 * and point; the coin and money formats choose only scale, decimals and flags. HideChars masks
 * whole code points by way of SplitCodePoints.
 */
#include "game/core/utility_ext.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

namespace game::UtilityExt {

namespace {

// The pattern must contain "{0}", since the tail is cut three characters after the place found.
// Only the first marker is replaced, and a "{0}" inside the name stays as it is.
std::string Fill(std::string_view pattern, std::string_view name) {
    std::string out;
    const size_t at = pattern.find("{0}");
    out.append(pattern.substr(0, at));
    out.append(name);
    out.append(pattern.substr(at + 3));
    return out;
}

// Decimal digits of |value| rounded to `decimals` places, halves away from zero. The value
// is first taken to 15 significant digits so that 1.005 reads as written, not as the
// binary 1.00499999...
std::string RoundedDigits(double value, int decimals, int& int_digits) {
    char buf[64];
    // One digit before the point and 14 after it make the 15 significant digits. The layout is
    // fixed: the point is at index 1, the 'e' at 16, and the signed exponent starts at 17.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    // buf: d.dddddddddddddde[+-]XX
    std::string mantissa;
    mantissa.push_back(buf[0]);
    mantissa.append(buf + 2, 14);
    const int exponent = std::atoi(buf + 17);
    // digits before the point: exponent + 1 (may be <= 0)
    int_digits = exponent + 1;
    std::string digits = mantissa;
    if (int_digits <= 0) {
        // Pads a value below 1 so that one integer digit exists: 0.05 has exponent -2 and
        // int_digits -1, so two zeros go in front and "005..." reads as 0.05.
        digits.insert(0, static_cast<size_t>(-int_digits + 1), '0');
        int_digits = 1;
    }
    const int keep = int_digits + decimals;
    // The digit at index `keep` decides the rounding, so it has to exist even when more decimals
    // are asked for than the mantissa holds. For 1.005 with 2 decimals, keep is 3, digits[3] is
    // '5', and "100" becomes "101".
    if (static_cast<int>(digits.size()) < keep + 1) digits.resize(keep + 1, '0');
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
        // The carry runs left through the nines; when it passes the first digit the number grows
        // by one place, as 9.99 with 1 decimal goes from "99" to "100" with int_digits 2, read as
        // 10.0.
        int i = keep - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits.insert(digits.begin(), '1');
            ++int_digits;
        }
    }
    // drop leading zeros of the integer part, keep one
    while (int_digits > 1 && digits[0] == '0') {
        digits.erase(digits.begin());
        --int_digits;
    }
    return digits;
}

// Splits UTF-8 text into code points; a byte that starts no valid sequence stands alone.
std::vector<std::string_view> SplitCodePoints(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        // A sequence cut off by the end of the text falls back to single bytes, which also keeps
        // the loop below from reading past the end.
        if (i + len > text.size()) len = 1;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) len = 1;
        out.push_back(text.substr(i, len));
        i += len;
    }
    return out;
}

}  // namespace

namespace Path {
std::string GetDataTablePath(std::string_view n) {
    return Fill("Assets/MainGame/DataTable/{0}.txt", n);
}
std::string GetConfigPath(std::string_view n) {
    return Fill("Assets/MainGame/Config/{0}.txt", n);
}
std::string GetLanguagePath(std::string_view n) {
    return Fill("Assets/MainGame/Language/{0}.json", n);
}
std::string GetSoundPath(std::string_view n) {
    return Fill("Assets/MainGame/Audio/{0}", n);
}
std::string GetEntityPath(std::string_view n) {
    return Fill("Assets/MainGame/Templates/Entity/{0}.json", n);
}
std::string GetUIFormPath(std::string_view n) {
    return Fill("Assets/MainGame/Templates/UI/{0}.json", n);
}
std::string GetTexturePath(std::string_view n) {
    return Fill("Assets/MainGame/Textures/{0}", n);
}
std::string GetScenePath(std::string_view n) {
    return Fill("Assets/MainGame/Scene/{0}.scene.json", n);
}
std::string GetMaterialPath(std::string_view n) {
    return Fill("Assets/MainGame/Material/{0}.mat", n);
}

// Empty parts add no separator. For example "a", "b\c" gives "a/b/c", and "a", "/d", "e" gives
// "/d/e".
std::string GetCombinePath(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) {
        if (p.empty()) continue;
        if (p.front() == '/' || p.front() == '\\')
            out.clear();  // a rooted part restarts
        else if (!out.empty() && out.back() != '/' && out.back() != '\\')
            out.push_back('/');
        out.append(p);
    }
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}
}  // namespace Path

namespace Valuer {

std::string FormatNumber(double value, int decimals, bool trim, bool group) {
    // NaN and the infinities must leave here, because RoundedDigits expects digits at fixed places
    // in the printed text.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (decimals < 0) decimals = 0;
    int int_digits = 0;
    const std::string digits = RoundedDigits(value, decimals, int_digits);
    std::string whole = digits.substr(0, int_digits);
    std::string frac = digits.substr(int_digits);
    if (trim)
        while (!frac.empty() && frac.back() == '0') frac.pop_back();
    std::string out;
    const bool zero = whole.find_first_not_of('0') == std::string::npos &&
                      frac.find_first_not_of('0') == std::string::npos;
    // The sign depends on the rounded digits, so -0.004 with 2 decimals gives "0.00" and not
    // "-0.00".
    if (value < 0 && !zero) out.push_back('-');
    for (size_t i = 0; i < whole.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: in 1234567 before the 2
        // (six left) and before the 5 (three left).
        if (group && i > 0 && (whole.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(whole[i]);
    }
    if (!frac.empty()) out += "." + frac;
    return out;
}

std::string ToCoins(int num) {
    const double n = num;
    // The tests run from the largest limit down, so the order matters. Trimming turns 1500 into
    // "1.5K" and 1000 into "1K". Negative amounts match no limit and reach the last line, where
    // -5000 becomes "-5,000".
    if (num >= 100000000) return FormatNumber(n / 1000000.0, 1, true, false) + "M";
    if (num >= 1000000) return FormatNumber(n / 1000000.0, 2, true, false) + "M";
    if (num >= 100000) return FormatNumber(n / 1000.0, 0, true, false) + "K";
    if (num >= 1000) return FormatNumber(n / 1000.0, 2, true, false) + "K";
    return FormatNumber(n, 0, false, true);
}

std::string ToCoins(float num) {
    return ToCoins(RoundToInt(num));
}

int RoundToInt(float value) {
    if (std::isnan(value)) return 0;
    // Works in double because it holds both int limits exactly, which float cannot do for the
    // upper one; the limits are tested before the cast, which is undefined for values out of
    // range.
    const double r = std::round(static_cast<double>(value));
    if (r >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

std::string ToUsd(float usd) {
    return FormatNumber(usd, 2, false, true);
}

std::string ToUsd(int64_t usdCent) {
    return ToUsd(static_cast<float>(usdCent) * 0.01f);
}

std::string Float2String(float v, int dotNum) {
    if (std::isfinite(v) && v - std::trunc(v) == 0) {
        char buf[32];
        // Nine significant digits are enough to tell any two floats apart. Whole values get no
        // commas, and from 1e9 on %g switches to exponent form ("1e+09").
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
        return buf;
    }
    return FormatNumber(v, dotNum, false, true);
}

std::string ToTime(float seconds) {
    if (!std::isfinite(seconds)) return "00:00:00";
    // The fraction is cut, not rounded, so 59.9 shows as 00:00:59. 90061 seconds are a day, an
    // hour, a minute and a second, and show as 01:01:01.
    const auto total = static_cast<int64_t>(std::fabs(static_cast<double>(seconds)));
    const int64_t s = total % 60, m = (total / 60) % 60, h = (total / 3600) % 24;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(h), static_cast<int>(m),
                  static_cast<int>(s));
    return buf;
}

std::string HideChars(std::string_view text) {
    const auto chars = SplitCodePoints(text);
    const size_t n = chars.size();
    size_t from = 0, to = 0;  // masked range [from, to)
    // "abcdefgh" becomes "abc***gh" and "abcd" becomes "a**d"; with fewer than three characters
    // the range stays empty.
    if (n > 5) {
        from = 3;
        to = n - 2;
    } else if (n >= 3) {
        from = 1;
        to = n - 1;
    }
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        if (i >= from && i < to)
            out.push_back('*');
        else
            out.append(chars[i]);
    }
    return out;
}

}  // namespace Valuer

namespace Math {
float ClampAngle(float angle) {
    return angle > 180 ? angle - 360 : angle;
}
}  // namespace Math

namespace XOR {
std::vector<uint8_t> Xor(const std::vector<uint8_t>& bytes, std::string_view key) {
    std::vector<uint8_t> out = bytes;
    // Without this return the index below would take a remainder by zero.
    if (key.empty()) return out;
    for (size_t i = 0; i < out.size(); ++i) out[i] ^= static_cast<uint8_t>(key[i % key.size()]);
    return out;
}
}  // namespace XOR

namespace DES {
std::string Encrypt(std::string_view text, std::string_view) {
    return std::string(text);
}
std::string Decrypt(std::string_view text, std::string_view) {
    return std::string(text);
}
}  // namespace DES

std::string GetTimeStamp() {
    using namespace std::chrono;
    const double secs = duration<double>(system_clock::now().time_since_epoch()).count();
    // Rounds to the nearest second instead of cutting, so the result can be up to half a second
    // ahead of the clock.
    return std::to_string(static_cast<int64_t>(std::nearbyint(secs)));
}

}  // namespace game::UtilityExt
