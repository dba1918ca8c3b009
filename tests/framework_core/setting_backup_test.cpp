// The settings store's backup writer thread: stores opened on one folder at the same time
// (the game and a checker, a test and the reader of what it saved) each write a whole
// backup, and the writer's outcome reaches the log from the thread that owns the store.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "framework/core/setting_store.h"
#include "support/unprivileged.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using engine::LogLevel;

const std::string kName(20000, 'n');  // large enough that a backup takes a while to write

std::string BackupOf(const fwtest::TempFolder& folder) {
    return folder.file(std::string(fw::SettingStore::kFileName) + fw::SettingStore::kBackupSuffix);
}

// The "name" value of the settings table in `file`, or "(unreadable)".
std::string NameIn(const std::string& file) {
    std::string out = "(unreadable)";
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = 'name'", -1, &st, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Names in `folder` that start with `prefix`.
std::vector<std::string> Starting(const fwtest::TempFolder& folder, const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(folder.path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            out.push_back(e.path().filename().string());
    return out;
}

class SettingBackup : public ::testing::Test {
  protected:
    void SetUp() override {
        fw::SettingStore seed;
        ASSERT_TRUE(seed.open(folder.path()));
        seed.set_string("name", kName);
        ASSERT_TRUE(seed.save());
        seed.close();
        ASSERT_TRUE(seed.open(folder.path()));  // the backup of this open holds the name
    }
    fwtest::TempFolder folder;
};

// Both backups run at once: each writes a temporary file of its own, so neither renames the
// other's away (it used to fail and log from its thread) and the backup is always whole.
TEST_F(SettingBackup, TwoStoresOpenedInOneFolderEachWriteAWholeBackup) {
    fwtest::LogCapture log;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        fw::SettingStore first, second;
        ASSERT_TRUE(first.open(folder.path()));
        ASSERT_TRUE(second.open(folder.path()));
        first.close();
        second.close();
        ASSERT_TRUE(NameIn(BackupOf(folder)) == kName) << "a whole backup";
    }
    EXPECT_EQ(log.count(LogLevel::Warning), 0u);
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
    EXPECT_TRUE(Starting(folder, "settings.db.bak.").empty()) << "no temporary file is left";
}

// A temporary file of a writer killed mid-write goes at the next open once it is old; a
// fresh one may be another store's writer at work and stays.
TEST_F(SettingBackup, OnlyOldTemporaryFilesOfKilledWritersAreRemoved) {
    const std::string stale = BackupOf(folder) + ".tmp-killed", fresh = BackupOf(folder) + ".tmp";
    std::ofstream(stale) << "half";
    std::ofstream(fresh) << "half";
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(stale, now - std::chrono::seconds(61));
    fs::last_write_time(fresh, now - std::chrono::seconds(59));
    fw::SettingStore store;
    ASSERT_TRUE(store.open(folder.path()));
    store.close();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(NameIn(BackupOf(folder)) == kName);
}

// A backup that cannot be written (a read-only folder) is one warning, logged by the
// store's own thread at its next save, never by the writer thread.
TEST_F(SettingBackup, AFailedBackupIsLoggedByTheStoresThreadAtTheNextSave) {
    ::chmod(fs::path(folder.path()).parent_path().c_str(), 0755);  // not below /tmp itself
    ::chmod(folder.file(fw::SettingStore::kFileName).c_str(), 0666);
    ::chmod(folder.path().c_str(), 0555);
    const int result = testsupport::run_unprivileged([&] {
        fwtest::LogCapture log;
        const std::thread::id self = std::this_thread::get_id();
        std::vector<std::thread::id> threads;
        const int sink = engine::add_log_sink([&](LogLevel level, std::string_view text) {
            if (level == LogLevel::Warning && text.rfind("Settings backup failed: ", 0) == 0)
                threads.push_back(std::this_thread::get_id());
        });
        fw::SettingStore store;
        const bool opened = store.open(folder.path());
        // The save fails too (its journal cannot be made there), which is not the point.
        for (int i = 0; i < 400 && threads.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            store.save();
        }
        store.close();
        engine::remove_log_sink(sink);
        if (!opened) return 1;
        if (threads.size() != 1) return 2;
        if (threads[0] != self) return 3;
        if (!log.has(LogLevel::Warning, "Settings backup failed: Permission denied")) return 4;
        return 0;
    });
    ::chmod(folder.path().c_str(), 0755);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(NameIn(BackupOf(folder)) == kName) << "the backup of the last good open stays";
}

}  // namespace
