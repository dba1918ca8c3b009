#pragma once
// A folder of the running test's own below the system's temporary folder, for the pictures
// and files it writes: two checkouts (or two shards of one program) testing at once never
// write to the same name. While it lives, every failure message of the test names the
// folder; it is removed with the object when the test has passed, and kept for a look when
// the test failed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace testsupport {

class TestFolder {
  public:
    TestFolder() : path_(Make()) {
        trace_.emplace(__FILE__, __LINE__, "the test's files are in " + path_.string());
    }
    ~TestFolder() {
        trace_.reset();
        if (path_.empty() || ::testing::Test::HasFailure()) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of `name` in the folder.
    std::string file(std::string_view name) const { return (path_ / name).string(); }

  private:
    // "pp-SUITE.TEST-XXXXXX", the names reduced to letters, digits and '_'.
    static std::filesystem::path Make() {
        std::string name = "pp-";
        if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
            name += std::string(test->test_suite_name()) + "." + test->name();
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
        std::string pattern =
            (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) {
            ADD_FAILURE() << "cannot make a temporary folder " << pattern;
            return {};
        }
        return pattern;
    }

    std::filesystem::path path_;
    std::optional<::testing::ScopedTrace> trace_;
};

}  // namespace testsupport
