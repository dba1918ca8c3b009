// UtilityExt: path templates, the player-facing number formats and the small helpers.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "game/core/utility_ext.h"

using namespace game::UtilityExt;

namespace {

// Pins down the exact text and numbers that the UtilityExt helpers return: asset paths, shortened
// coin amounts, masked names, money and clock formats, digests and a timestamp. The table-driven
// tests walk an array of input and expected output and stream the input into the failure message,
// so a broken row can be found without a debugger. The tests share no state and can run in any
// order. The shuffle test uses fixed seeds and the timestamp test allows a small gap, which keeps
// both repeatable.
struct IntText {
    int in;
    const char* out;
};

}  // namespace

TEST(UtilityPath, TemplatesFillTheName) {
    EXPECT_EQ(Path::GetDataTablePath("CarTable"), "Assets/MainGame/DataTable/CarTable.txt");
    EXPECT_EQ(Path::GetConfigPath("GameConfig"), "Assets/MainGame/Config/GameConfig.txt");
    EXPECT_EQ(Path::GetLanguagePath("English"), "Assets/MainGame/Language/English.json");
    EXPECT_EQ(Path::GetSoundPath("ui_click.wav"), "Assets/MainGame/Audio/ui_click.wav");
    EXPECT_EQ(Path::GetEntityPath("Effect/Money"),
              "Assets/MainGame/Templates/Entity/Effect/Money.json");
    EXPECT_EQ(Path::GetUIFormPath("ShopUIForm"), "Assets/MainGame/Templates/UI/ShopUIForm.json");
    EXPECT_EQ(Path::GetTexturePath("carpreview.spriteatlas"),
              "Assets/MainGame/Textures/carpreview.spriteatlas");
    EXPECT_EQ(Path::GetScenePath("Game"), "Assets/MainGame/Scene/Game.scene.json");
    EXPECT_EQ(Path::GetMaterialPath("Road"), "Assets/MainGame/Material/Road.mat");
}

TEST(UtilityPath, CombineJoinsAndTurnsBackslashes) {
    EXPECT_EQ(Path::GetCombinePath({"http://127.0.0.1:8000", "Android"}),
              "http://127.0.0.1:8000/Android");
    EXPECT_EQ(Path::GetCombinePath({"a", "b\\c", "d.txt"}), "a/b/c/d.txt");
    EXPECT_EQ(Path::GetCombinePath({"root/", "x"}), "root/x");
}

TEST(UtilityValuer, ToCoinsAcrossEveryBreakpoint) {
    // The unit is chosen before rounding, which is why 999999 gives "1000K" and not "1M".
    // Thousands carry up to two decimals below 100K and none from there on, so 123456 is "123K";
    // millions drop from two decimals to one at 100M. Trailing zeros go, as in 1500 to "1.5K".
    // Negative amounts are grouped with commas but not shortened.
    const IntText cases[] = {
        {0, "0"},
        {999, "999"},
        {-5, "-5"},
        {-1234, "-1,234"},
        {1000, "1K"},
        {1234, "1.23K"},
        {1500, "1.5K"},
        {2000, "2K"},
        {1235, "1.24K"},
        {1005, "1.01K"},
        {99994, "99.99K"},
        {99999, "100K"},
        {100000, "100K"},
        {123456, "123K"},
        {100500, "101K"},
        {999999, "1000K"},
        {1000000, "1M"},
        {1234567, "1.23M"},
        {1005000, "1.01M"},
        {99999999, "100M"},
        {100000000, "100M"},
        {123456789, "123.5M"},
        {200000000, "200M"},
        {std::numeric_limits<int>::max(), "2147.5M"},
    };
    for (const auto& c : cases) EXPECT_EQ(Valuer::ToCoins(c.in), c.out) << c.in;
    EXPECT_EQ(Valuer::ToCoins(1499.5f), "1.5K");  // rounds to 1500 first
}

// The 2.5 row tells this rounding from ties-to-even, which would give 2. NaN maps to 0 and
// out-of-range values saturate; a plain cast of either to int is undefined behaviour in C++.
TEST(UtilityValuer, RoundToIntHalvesAwayFromZero) {
    const struct {
        float in;
        int out;
    } cases[] = {{0.5f, 1}, {-0.5f, -1}, {2.5f, 3}, {-2.5f, -3},
                 {1.4f, 1}, {-1.6f, -2}, {0.f, 0},  {249.5f, 250}};
    for (const auto& c : cases) EXPECT_EQ(Valuer::RoundToInt(c.in), c.out) << c.in;
    EXPECT_EQ(Valuer::RoundToInt(std::nanf("")), 0);
    EXPECT_EQ(Valuer::RoundToInt(1e20f), std::numeric_limits<int>::max());
    EXPECT_EQ(Valuer::RoundToInt(-1e20f), std::numeric_limits<int>::min());
}

// From six characters on, three stay at the front and two at the back: ten characters leave five
// stars. Three to five keep just the first and last, and shorter text is returned whole. The
// Chinese rows show that characters are counted, not UTF-8 bytes.
TEST(UtilityValuer, HideCharsMasksTheMiddle) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"0123456789", "012*****89"},
        {"abcdef", "abc*ef"},
        {"abcde", "a***e"},
        {"abcd", "a**d"},
        {"abc", "a*c"},
        {"ab", "ab"},
        {"a", "a"},
        {"", ""},
        {"张三丰", "张*丰"},
        {"玩家一二三四五", "玩家一**四五"},
    };
    for (const auto& c : cases) EXPECT_EQ(Valuer::HideChars(c.in), c.out) << c.in;
}

// Whole values lose both the decimals and the thousands separator, so 1234567 stays ungrouped
// while 1234.5 becomes "1,234.5". 0.125 is exact in binary, which makes it a true tie that must
// round away from zero to 0.13.
TEST(UtilityValuer, Float2StringPlainForWholeValues) {
    const struct {
        float v;
        int dots;
        const char* out;
    } cases[] = {
        {3.0f, 2, "3"},      {3.14159f, 2, "3.14"}, {1234.5f, 1, "1,234.5"},   {-2.0f, 3, "-2"},
        {0.125f, 2, "0.13"}, {-0.125f, 2, "-0.13"}, {1234567.f, 2, "1234567"}, {2.5f, 0, "3"},
        {0.f, 2, "0"}};
    for (const auto& c : cases) EXPECT_EQ(Valuer::Float2String(c.v, c.dots), c.out) << c.v;
}

TEST(UtilityValuer, UsdAndTimeFormats) {
    EXPECT_EQ(Valuer::ToUsd(1234.5f), "1,234.50");
    EXPECT_EQ(Valuer::ToUsd(0.f), "0.00");
    // The integer overload counts cents, unlike the float one, so the braced int64_t type decides
    // whether 123456 means 1,234.56 or a hundred times that.
    EXPECT_EQ(Valuer::ToUsd(int64_t{123456}), "1,234.56");
    EXPECT_EQ(Valuer::ToUsd(1234567.f), "1,234,567.00");
    EXPECT_EQ(Valuer::ToTime(3661), "01:01:01");
    EXPECT_EQ(Valuer::ToTime(90000), "01:00:00");  // one whole day dropped
    // Fractions of a second are cut off, not rounded, or this would read 00:01:00.
    EXPECT_EQ(Valuer::ToTime(59.9f), "00:00:59");
    EXPECT_EQ(Valuer::ToTime(0), "00:00:00");
}

TEST(UtilityMath, ClampAngle) {
    // Angles above 180 have a full turn taken off: 270 - 360 = -90. 180 itself is kept, so it does
    // not flip to -180.
    const struct {
        float in, out;
    } cases[] = {{181, -179}, {180, 180}, {360, 0}, {0, 0}, {270, -90}, {-30, -30}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(Math::ClampAngle(c.in), c.out) << c.in;
}

TEST(UtilityArrayExt, DisorderOnlySwapsMirroredPairs) {
    for (size_t n : {0u, 1u, 2u, 5u, 8u}) {
        // Lists of zero or one element cannot change, so they start out as satisfied; for the
        // others at least one of the 50 seeds must swap the outermost pair.
        bool saw_change = n < 2;
        for (unsigned seed = 0; seed < 50; ++seed) {
            std::vector<int> v(n);
            std::iota(v.begin(), v.end(), 0);
            std::mt19937 rng(seed);
            ArrayExt::Disorder(v, rng);
            for (size_t k = 0; k < n; ++k) {
                // Slot k may hold its own value or that of its mirror n - 1 - k. With n = 5, slot
                // 1 holds 1 or 3, and the middle slot 2 must stay 2.
                const int a = static_cast<int>(k), b = static_cast<int>(n - 1 - k);
                EXPECT_TRUE(v[k] == a || v[k] == b) << "n=" << n << " k=" << k;
            }
            // The slot check alone would accept a pair holding the same value twice, such as 0 and
            // 0. Sorting back to 0..n-1 proves that nothing was lost or duplicated.
            std::vector<int> sorted = v;
            std::sort(sorted.begin(), sorted.end());
            for (size_t k = 0; k < n; ++k) EXPECT_EQ(sorted[k], static_cast<int>(k));
            if (n >= 2 && v[0] != 0) saw_change = true;
        }
        EXPECT_TRUE(saw_change) << "n=" << n;
    }
}

TEST(UtilityDigest, Md5KnownVectorsAndBlockEdges) {
    // MD5 padding needs one marker byte and eight length bytes. 55 bytes plus those 9 fill a
    // 64-byte block exactly, while 56 spill into a second block; 63 and 64 sit on either side of a
    // full block.
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"The quick brown fox jumps over the lazy dog", "9E107D9D372BB6826BD81D3542A419D6"},
        {std::string(55, 'a'), "EF1772B6DFF9A122358552954AD0DF65"},
        {std::string(56, 'a'), "3B0C8AC703F828B04C6C197006D17218"},
        {std::string(63, 'a'), "B06521F39153D618550606BE297466D5"},
        {std::string(64, 'a'), "014842D480B571495A4A0363793F7367"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
        {"中文", "A7BAC2239FCDCB3A067903D8077C4A07"},
    };
    for (const auto& c : cases) EXPECT_EQ(MD5_32::Encrypt(c.in), c.out) << c.in.size();
}

TEST(UtilityDigest, XorRoundTripsAndDesPassesThrough) {
    const std::vector<uint8_t> data = {0, 1, 2, 250, 255, 7};
    const auto once = XOR::Xor(data, "key");
    EXPECT_NE(once, data);
    // The first data byte is 0, so XOR leaves the first key byte itself. Applying the same key
    // again cancels it out.
    EXPECT_EQ(once[0], 'k');
    EXPECT_EQ(XOR::Xor(once, "key"), data);
    EXPECT_EQ(XOR::Xor(data, ""), data);
    EXPECT_EQ(DES::Encrypt("hello", "12345678"), "hello");
    EXPECT_EQ(DES::Decrypt("hello", "12345678"), "hello");
}

TEST(UtilityTime, TimeStampIsUnixSeconds) {
    using namespace std::chrono;
    const auto now = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    const long long stamp = std::stoll(GetTimeStamp());
    // The clock is read twice and may tick over in between, hence a tolerance instead of equality.
    EXPECT_LE(std::llabs(stamp - now), 2);
}
