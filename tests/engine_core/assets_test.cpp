// Reading files whole: every byte as it is on disk, at any size; a missing file is nothing.
#include "engine/core/assets.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/test_folder.h"

namespace engine {
namespace {

TEST(ReadFile, GivesEveryByteOfAFileOfAnySizeAndNothingForAMissingOne) {
    testsupport::TestFolder dir;
    std::string big(3 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131) >> 3);
    const std::string contents[] = {"", "x", std::string("a\0b\r\n\x1a", 6), big};
    for (const std::string& bytes : contents) {
        SCOPED_TRACE(bytes.size());
        const std::string file = dir.file("file.bin");
        std::ofstream(file, std::ios::binary) << bytes;
        std::optional<std::string> read = read_file(file);
        ASSERT_TRUE(read.has_value());
        EXPECT_TRUE(*read == bytes);
    }
    EXPECT_EQ(read_file(dir.file("missing.bin")), std::nullopt);
}

}  // namespace
}  // namespace engine
