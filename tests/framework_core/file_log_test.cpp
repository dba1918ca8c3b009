/*
 * Checks the log sink that writes to disk: the form of its lines, its limit on size and its report
 * when the path cannot be opened. Messages go in through the global engine log functions while a
 * FileLog object is alive. The tests that read the result back let the object go out of scope
 * first, so its output is complete by then.
 */
#include "framework/core/file_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(FileLog, WritesStampedLinesOfEveryLevel) {
    fwtest::TempFolder folder;
    const std::string path = folder.file(fw::FileLog::kFileName);
    // The threshold is shared by the whole process, so the old value is kept and put back before
    // the checks.
    const auto threshold = engine::log_threshold();
    engine::set_log_threshold(engine::LogLevel::Info);
    {
        fw::FileLog log(path);
        ASSERT_TRUE(log.is_open());
        engine::log_info("加载场景 started");
        engine::log_warning("a warning");
        engine::log_error("an error");
    }
    // No FileLog is alive here; the count of three lines below shows that its destructor detached
    // it from the log.
    engine::log_error("after the log closed");
    engine::set_log_threshold(threshold);
    const auto lines = lines_of(path);
    ASSERT_EQ(lines.size(), 3u);
    const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(\w+)\] (.*)$)");
    const std::pair<const char*, const char*> expected[] = {
        {"info", "加载场景 started"}, {"warning", "a warning"}, {"error", "an error"}};
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, stamp)) << lines[i];
        EXPECT_EQ(m[1], engine::log_level_name(i == 0   ? engine::LogLevel::Info
                                               : i == 1 ? engine::LogLevel::Warning
                                                        : engine::LogLevel::Error));
        EXPECT_EQ(m[2], expected[i].second);
    }
}

TEST(FileLog, StaysWithinItsSizeByRollingOverToOneOlderFile) {
    fwtest::TempFolder folder;
    const std::string path = folder.file(fw::FileLog::kFileName);
    constexpr uint64_t kMax = 2000;
    {
        std::ofstream(path) << std::string(1500, 'o') << "\n";  // left by an earlier run
        fw::FileLog log(path, kMax);
        // Each line takes about 43 bytes, so 300 of them come to more than 12000 and force several
        // roll-overs at a limit of 2000.
        for (int i = 0; i < 300; ++i) engine::log_warning("line " + std::to_string(i));
    }
    ASSERT_TRUE(fs::exists(path + ".1"));
    EXPECT_LE(fs::file_size(path), kMax);
    EXPECT_LE(fs::file_size(path + ".1"), kMax);
    EXPECT_FALSE(fs::exists(path + ".2"));
    const auto current = lines_of(path);
    ASSERT_FALSE(current.empty());
    EXPECT_NE(current.back().find("line 299"), std::string::npos) << "the newest line is kept";
    // The two files together hold the newest lines without a gap.
    auto older = lines_of(path + ".1");
    older.insert(older.end(), current.begin(), current.end());
    const int first = 300 - static_cast<int>(older.size());
    for (size_t i = 0; i < older.size(); ++i)
        ASSERT_NE(older[i].find("line " + std::to_string(first + static_cast<int>(i))),
                  std::string::npos)
            << older[i];
}

TEST(FileLog, AFileThatCannotBeOpenedIsReportedToTheOtherSinks) {
    // The capture has to exist first, because the error is logged while the FileLog is
    // constructed.
    fwtest::LogCapture capture;
    fw::FileLog log("/nonexistent-folder-for-fwcore/parkpilot.log");
    EXPECT_FALSE(log.is_open());
    EXPECT_TRUE(capture.has_part(engine::LogLevel::Error, "Can not open log file"));
}

}  // namespace
