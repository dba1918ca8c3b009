// Files read once while they stay the same: a replaced or rewritten file is read again, a
// removed one is gone, and the memory held stays within the budget.
#include "engine/core/file_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "support/test_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(FileCache, AnUnchangedFileIsReadOnceAndAChangedOneAgain) {
    struct Case {
        const char* change;
        std::function<void(const std::string& path, const std::string& dir)> apply;
        std::string expected;
    } cases[] = {
        // How updated resources arrive: a whole new file renamed over the old name.
        {"renamed over, same size",
         [](const std::string& path, const std::string& dir) {
             write(dir + "/new.tmp", "BBBB");
             fs::rename(dir + "/new.tmp", path);
         },
         "BBBB"},
        {"rewritten in place, same size",
         [](const std::string& path, const std::string&) {
             const auto when = fs::last_write_time(path);
             write(path, "CCCC");
             fs::last_write_time(path, when + std::chrono::seconds(1));
         },
         "CCCC"},
        {"rewritten in place, longer",
         [](const std::string& path, const std::string&) { write(path, "AAAAA"); }, "AAAAA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        testsupport::TestFolder dir;
        const std::string path = dir.file("model.glb");
        write(path, "AAAA");
        FileCache cache;
        EXPECT_EQ(cache.read(path), "AAAA");
        EXPECT_EQ(cache.read(path), "AAAA");
        EXPECT_EQ(cache.disk_reads(), 1u);

        c.apply(path, dir.path().string());
        EXPECT_EQ(cache.read(path), c.expected);
        EXPECT_EQ(cache.read(path), c.expected);
        EXPECT_EQ(cache.disk_reads(), 2u);
        EXPECT_EQ(cache.bytes_held(), c.expected.size()) << "the old version is let go";
    }
}

TEST(FileCache, MissingFilesAndFoldersAreNothing) {
    testsupport::TestFolder dir;
    const std::string path = dir.file("gone.json");
    write(path, "{}");
    FileCache cache;
    ASSERT_EQ(cache.read(path), "{}");
    fs::remove(path);
    EXPECT_EQ(cache.read(path), std::nullopt);
    EXPECT_EQ(cache.read(dir.path().string()), std::nullopt);
    EXPECT_EQ(cache.read(""), std::nullopt);
    EXPECT_EQ(file_identity(path), std::nullopt);
    EXPECT_EQ(file_identity(dir.path().string()), std::nullopt);
}

TEST(FileCache, HoldsNoMoreThanItsBudgetLettingTheLeastRecentlyReadGo) {
    testsupport::TestFolder dir;
    constexpr size_t kBudget = 400;
    FileCache cache(kBudget);
    auto file = [&](const char* name, size_t size) {
        write(dir.file(name), std::string(size, 'x'));
        return dir.file(name);
    };
    // A quarter of the budget is the largest file kept.
    const std::string quarter = file("quarter", kBudget / 4);
    const std::string over = file("over", kBudget / 4 + 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(cache.read(quarter));
        EXPECT_TRUE(cache.read(over));
    }
    EXPECT_EQ(cache.disk_reads(), 3u) << "the larger file is read every time";
    EXPECT_EQ(cache.bytes_held(), kBudget / 4);

    // Four files fill the budget; a fifth pushes out the one read least recently.
    cache.clear();
    const std::string a = file("a", 100), b = file("b", 100), c = file("c", 100),
                      d = file("d", 100), e = file("e", 100);
    for (const std::string* f : {&a, &b, &c, &d}) cache.read(*f);
    cache.read(a);  // now b is the least recently read
    cache.read(e);
    EXPECT_EQ(cache.bytes_held(), kBudget);
    EXPECT_EQ(cache.files_held(), 4u);
    const uint64_t before = cache.disk_reads();
    for (const std::string* f : {&a, &c, &d, &e}) cache.read(*f);
    EXPECT_EQ(cache.disk_reads(), before) << "the other four are still held";
    cache.read(b);
    EXPECT_EQ(cache.disk_reads(), before + 1);
    EXPECT_LE(cache.bytes_held(), kBudget);
}

}  // namespace
}  // namespace engine
