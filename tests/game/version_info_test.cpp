// VersionInfo: the update server's "version.txt".
#include "game/flow/version_info.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using game::VersionInfo;

// Feeds literal text to VersionInfo::Parse and checks the optional that comes back, which holds
// the members read or is empty when the text is refused. A member that is absent stays 0, whereas
// one that is present with an unusable value refuses the whole text. The tests share no state, so
// each can run alone.
TEST(VersionInfo, ReadsTheFiveMembersAndAbsentOnesKeepZero) {
    const std::optional<VersionInfo> full = VersionInfo::Parse(
        R"({"InternalResourceVersion": 12, "VersionListLength": 4096,
            "VersionListHashCode": -1895720541, "VersionListZipLength": 1024,
            "VersionListZipHashCode": 305419896, "Other": "ignored"})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->InternalResourceVersion, 12);
    EXPECT_EQ(full->VersionListLength, 4096);
    EXPECT_EQ(full->VersionListHashCode, -1895720541);
    EXPECT_EQ(full->VersionListZipLength, 1024);
    EXPECT_EQ(full->VersionListZipHashCode, 305419896);

    const std::optional<VersionInfo> partial = VersionInfo::Parse(R"({"VersionListLength": 7})");
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->InternalResourceVersion, 0);
    EXPECT_EQ(partial->VersionListLength, 7);
    EXPECT_EQ(partial->VersionListZipHashCode, 0);
}

// A member is a 32-bit signed integer: the edges of that range are kept, one past them is
// refused, and so are huge numbers that a signed 64-bit read would wrap into the range.
TEST(VersionInfo, MembersOutsideThe32BitRangeOrNotIntegersRefuseTheFile) {
    struct Case {
        const char* value;
        // Empty when the whole parse must fail, otherwise the number expected in
        // VersionListHashCode.
        std::optional<int32_t> read;
    };
    // The lowest value is spelled -2147483647 - 1 because 2147483648 does not fit an int. "3.0" is
    // refused although its value is whole.
    const Case cases[] = {
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", std::nullopt},
        {"18446744073709551615", std::nullopt},  // 2^64 - 1, as int64_t -1
        {"18446744071562067968", std::nullopt},  // 2^64 - 2^31, as int64_t INT32_MIN
        {"9223372036854775808", std::nullopt},   // 2^63
        {"1.5", std::nullopt},
        {"3.0", std::nullopt},
        {"\"7\"", std::nullopt},
        {"null", std::nullopt},
        {"[1]", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::optional<VersionInfo> info =
            VersionInfo::Parse(std::string(R"({"VersionListHashCode": )") + c.value + "}");
        // Must come before the comparison below: once both sides agree, *c.read is valid whenever
        // info holds a value.
        ASSERT_EQ(info.has_value(), c.read.has_value());
        if (info) {
            EXPECT_EQ(info->VersionListHashCode, *c.read);
        }
    }
}

TEST(VersionInfo, TextThatIsNotAJsonObjectGivesNothing) {
    // The text ending in " trailing" begins with a complete object, so a valid prefix is not
    // enough.
    for (const char* text : {"", "   ", "{", "[]", "12", "\"text\"", "{\"a\":1} trailing",
                             "\xff\xfe{}", "{\"InternalResourceVersion\": 1,}"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(VersionInfo::Parse(text));
    }
}

}  // namespace
