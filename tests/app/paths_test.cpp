/*
 * Runs app::ensure_dir against real folders on disk, for missing parents, an existing folder, a
 * plain file in the way and a parent without write permission. Each test works below its own
 * temporary root, which SetUp makes and TearDown removes. The permission case hands its outcome
 * back as a number, so the test itself can judge it.
 */
#include "app/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/unprivileged.h"

namespace {

namespace fs = std::filesystem;

class PathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the X's inside the buffer, so root can be taken from it only after the
        // call.
        std::string pattern = (fs::temp_directory_path() / "paths-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        chmod(root.c_str(), 0755);  // the unprivileged check must reach below it
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(root, fs::perms::all, ec);
        for (auto& e : fs::recursive_directory_iterator(root, ec))
            fs::permissions(e.path(), fs::perms::owner_all, ec);
        fs::remove_all(root, ec);
    }
    std::string root;
};

TEST_F(PathsTest, EnsureDirMakesMissingParentsAndAcceptsAnExistingFolder) {
    std::string error;
    const std::string dir = root + "/a/b/c";
    EXPECT_TRUE(app::ensure_dir(dir, error)) << error;
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_TRUE(app::ensure_dir(dir, error)) << error;
}

// The error names the creation's real cause, not the "No such file or directory" that a
// look at the missing folder afterwards would give.
TEST_F(PathsTest, EnsureDirReportsWhyTheFolderCannotBeMade) {
    std::ofstream(root + "/file") << "x";
    std::string error;
    EXPECT_FALSE(app::ensure_dir(root + "/file", error));
    EXPECT_NE(error.find("cannot create the folder '" + root + "/file'"), std::string::npos);
    EXPECT_EQ(error.find("No such file"), std::string::npos) << error;

    const std::string locked = root + "/locked";
    ASSERT_TRUE(fs::create_directory(locked));
    // Without the write bit no child can be made here, but root ignores these bits, hence the
    // unprivileged run. It gives 1 if the folder was made, 2 for a wrong message.
    chmod(locked.c_str(), 0555);
    const int result = testsupport::run_unprivileged([&] {
        std::string e;
        if (app::ensure_dir(locked + "/data", e)) return 1;
        if (e != "cannot create the folder '" + locked + "/data': Permission denied") {
            std::fprintf(stderr, "error: %s\n", e.c_str());
            return 2;
        }
        return 0;
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
