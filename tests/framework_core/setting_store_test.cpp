/*
 * Checks the settings store, typed values kept in an SQLite file, from plain reads and writes up
 * to kills during a save and damaged files. Helpers read and change the file through SQLite
 * directly, so the disk is judged without the store's own code. The kill tests run this same
 * program again as a child, count the bytes it sends through a pipe and stop it with SIGKILL. The
 * DamagedStore fixture gives the store and its backup different values, so a result shows which of
 * them was used.
 */
#include "framework/core/setting_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "support/unprivileged.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using engine::LogLevel;
using Result = fw::SettingStore::OpenResult;

// Looks only at entries directly in the folder and gives them in no fixed order, so callers rely
// on the count or on a single name.
std::vector<std::string> files_starting_with(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // test for a prefix.
        if (name.rfind(prefix, 0) == 0) out.push_back(name);
    }
    return out;
}

// Binary mode keeps every byte as it is. A file that cannot be opened gives an empty string, not
// an error.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole content; with empty bytes it leaves a file of length zero.
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs SQL on a database file directly, as another program or a hand edit would.
void run_sql(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // In a helper this ASSERT ends only the helper; the test that called it goes on.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    // The message stays null when the SQL succeeds, and sqlite3_free accepts null.
    sqlite3_free(message);
    sqlite3_close(db);
}

// Every row of the settings table as "key|type|typeof(value)|quote(value)", by key.
std::vector<std::string> raw_rows(const std::string& file) {
    // As the rows expected below show, type 0 is an int, 1 a float, 2 a bool and 3 a text. A file
    // that cannot be opened, or has no such table, gives an empty list.
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    // Opened read-only, so that looking at a missing file does not create it.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // quote() keeps a text '5' apart from a number 5 and turns NULL into the word NULL.
        // Joining a bare NULL would make the whole row NULL.
        sqlite3_prepare_v2(db,
                           "SELECT key || '|' || type || '|' || typeof(value) || '|' || "
                           "quote(value) FROM settings ORDER BY key",
                           -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    // SQLite wants the handle closed even when opening it failed.
    sqlite3_close(db);
    return rows;
}

TEST(SettingStore, TypedValuesWithHasGetSetRemove) {
    fw::SettingStore store;  // never opened: values live in memory
    store.set_int("UserData.MONEY", 120);
    store.set_float("Sound.Volume", 0.25f);
    store.set_bool("Music", true);
    store.set_string("Setting.Language", "ChineseTraditional");
    EXPECT_EQ(store.count(), 4u);
    EXPECT_EQ(store.get_int("UserData.MONEY"), 120);
    EXPECT_FLOAT_EQ(store.get_float("Sound.Volume"), 0.25f);
    EXPECT_TRUE(store.get_bool("Music"));
    EXPECT_EQ(store.get_string("Setting.Language"), "ChineseTraditional");

    // Missing keys give the fallback silently; a key of another type warns.
    fwtest::LogCapture log;
    EXPECT_EQ(store.get_int("Absent", 7), 7);
    EXPECT_EQ(store.get_string("Absent", "x"), "x");
    EXPECT_EQ(log.count(LogLevel::Warning), 0u);
    // A float read as an int and an int read as a bool give the fallback with one warning each,
    // hence the two counted below.
    EXPECT_EQ(store.get_int("Sound.Volume", -1), -1);
    EXPECT_FALSE(store.get_bool("UserData.MONEY"));
    EXPECT_EQ(log.count(LogLevel::Warning), 2u);

    // A write replaces the earlier value whatever its type.
    store.set_string("UserData.MONEY", "many");
    EXPECT_EQ(store.get_string("UserData.MONEY"), "many");
    EXPECT_TRUE(store.has("Music"));
    EXPECT_TRUE(store.remove("Music"));
    EXPECT_FALSE(store.has("Music"));
    EXPECT_FALSE(store.remove("Music"));
    EXPECT_FALSE(store.save()) << "a store that is not open cannot save";
}

TEST(SettingStore, ValuesAreDurableAfterSaveAndOnlyThen) {
    fwtest::TempFolder folder;
    {
        fw::SettingStore store;
        ASSERT_TRUE(store.open(folder.path()));
        EXPECT_EQ(store.last_open_result(), Result::Created);
        store.set_int("saved.int", -42);
        store.set_float("saved.float", 3.5f);
        store.set_bool("saved.bool", true);
        // Quotes and a piece of SQL inside the value show that it is stored as data and never run
        // as a statement.
        store.set_string("saved.text", "它's \"quoted\"; DROP TABLE settings;--");
        store.set_int("removed", 1);
        ASSERT_TRUE(store.save());
        // These three changes come after the save and are lost: on reopening, saved.int is -42
        // again, "removed" is back and "unsaved" is absent.
        store.set_int("unsaved", 5);
        store.set_int("saved.int", 0);
        EXPECT_TRUE(store.remove("removed"));
    }  // closed without a second save
    fw::SettingStore store;
    ASSERT_TRUE(store.open(folder.path()));
    EXPECT_EQ(store.last_open_result(), Result::Opened);
    EXPECT_EQ(store.get_int("saved.int"), -42);
    EXPECT_FLOAT_EQ(store.get_float("saved.float"), 3.5f);
    EXPECT_TRUE(store.get_bool("saved.bool"));
    EXPECT_EQ(store.get_string("saved.text"), "它's \"quoted\"; DROP TABLE settings;--");
    EXPECT_TRUE(store.has("removed"));
    EXPECT_FALSE(store.has("unsaved"));

    // Removal becomes durable with the next save too.
    EXPECT_TRUE(store.remove("removed"));
    ASSERT_TRUE(store.save());
    store.close();
    ASSERT_TRUE(store.open(folder.path()));
    EXPECT_FALSE(store.has("removed"));
    // The three scalars and the text saved in the first block remain.
    EXPECT_EQ(store.count(), 4u);
}

// Saves write only what changed: whatever was set, changed, removed or written by another
// store on the folder in between, the file holds exactly the values of the last save.
TEST(SettingStore, EverySaveLeavesTheFileHoldingExactlyTheValuesInMemory) {
    fwtest::TempFolder folder;
    fw::SettingStore store;
    ASSERT_TRUE(store.open(folder.path()));
    const std::string file = store.path();
    // The steps share one store and build on each other, so their order matters. The expected rows
    // are sorted by key, as raw_rows gives them.
    struct Step {
        const char* what;
        std::function<void(fw::SettingStore&)> change;
        std::vector<std::string> rows;
    } steps[] = {
        {"first values",
         [](fw::SettingStore& s) {
             s.set_int("a", 1);
             s.set_float("b", 0.5f);
             s.set_string("c", "x");
         },
         {"a|0|integer|1", "b|1|real|0.5", "c|3|text|'x'"}},
        {"one changed, one removed, one added",
         [](fw::SettingStore& s) {
             s.set_int("a", 2);
             s.remove("b");
             s.set_bool("d", true);
         },
         {"a|0|integer|2", "c|3|text|'x'", "d|2|integer|1"}},
        {"a value changed its type and one set to what it was",
         [](fw::SettingStore& s) {
             // The text "2" follows the int 2, so both the type and the value in the row have to
             // change, while d is set to the value it already has.
             s.set_string("a", "2");
             s.set_bool("d", true);
         },
         {"a|3|text|'2'", "c|3|text|'x'", "d|2|integer|1"}},
        {"another store changed and deleted rows",
         [&](fw::SettingStore&) {
             // The store's own values do not change here. The save still has to bring back c and d
             // and delete the foreign row e.
             run_sql(file,
                     "UPDATE settings SET value = 'y' WHERE key = 'c'; "
                     "DELETE FROM settings WHERE key = 'd'; "
                     "INSERT INTO settings VALUES ('e', 0, 5);");
         },
         {"a|3|text|'2'", "c|3|text|'x'", "d|2|integer|1"}},
        {"all removed", [](fw::SettingStore& s) { s.remove_all(); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(store);
        ASSERT_TRUE(store.save());
        EXPECT_EQ(raw_rows(file), step.rows);
    }
}

TEST(SettingStore, ASaveWithNothingToChangeLeavesTheFileUntouched) {
    fwtest::TempFolder folder;
    fw::SettingStore store;
    ASSERT_TRUE(store.open(folder.path()));
    store.set_int("a", 1);
    ASSERT_TRUE(store.save());
    // A time one hour back makes any write visible, however coarse the clock of the file system
    // is.
    const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(store.path(), earlier);
    // Setting the same value again is no change: the save succeeds without touching the file.
    store.set_int("a", 1);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(fs::last_write_time(store.path()), earlier);
    // The counter-check: a real change does move the time, so the comparison above can fail.
    store.set_int("a", 2);
    ASSERT_TRUE(store.save());
    EXPECT_NE(fs::last_write_time(store.path()), earlier);
    EXPECT_EQ(raw_rows(store.path()), std::vector<std::string>{"a|0|integer|2"});
}

// Every save of the child writes "round" and kKeys keys all holding the same number, so a
// store that is whole holds one number everywhere.
constexpr int kKeys = 40;
// The two variables tell a child its folder and the writing end of the pipe. Without them the
// child tests skip themselves, so an ordinary run of all tests does not enter their long loops.
constexpr const char* kChildFolder = "PP_SETTINGS_KILL_CHILD_FOLDER";
constexpr const char* kChildFd = "PP_SETTINGS_KILL_CHILD_FD";

TEST(SettingStoreKill, ChildSavesUntilKilled) {
    const char* folder = std::getenv(kChildFolder);
    const char* fd_text = std::getenv(kChildFd);
    if (!folder || !fd_text) GTEST_SKIP() << "run by SettingStoreKill.NeverLeavesAHalfWrittenStore";
    const int fd = std::atoi(fd_text);
    fw::SettingStore store;
    // _Exit ends the process at once, without destructors or a test report. The parent sees an
    // exit that was not its kill and fails the run.
    if (!store.open(folder)) std::_Exit(3);
    // Goes on from the round found in the store, so the numbers keep rising from one child to the
    // next.
    for (int round = store.get_int("round") + 1; round < 1000000; ++round) {
        store.set_int("round", round);
        // The lengths run from 50 to 89 characters and the letter follows the round: round 27
        // gives 'b', as 27 % 26 is 1. The parent can work out each text from the round alone.
        for (int k = 0; k < kKeys; ++k)
            store.set_string("key" + std::to_string(k), std::string(50 + k, 'a' + round % 26));
        for (int k = 0; k < kKeys; ++k) store.set_int("num" + std::to_string(k), round);
        if (!store.save()) std::_Exit(4);
        const char done = 'x';  // tells the parent that this save has returned
        if (write(fd, &done, 1) != 1) std::_Exit(5);
    }
    std::_Exit(0);
}

// Starts this test program as a child running only the test `name` on `folder`; it reports
// each finished step as one byte on the pipe whose reading end goes to `from_child`.
pid_t start_child(const std::string& name, const std::string& folder, int& from_child) {
    // On Linux this link leads to the running program, so the child is the same build whatever
    // path it was started by.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    int pipe_fds[2];
    // Both this and a failed fork give -1, which the callers check before they wait for anything.
    if (pipe(pipe_fds) != 0) return -1;
    // Everything the child needs is made before the fork: it only closes and execs.
    std::vector<std::string> env_texts = {
        std::string(kChildFolder) + "=" + folder,
        std::string(kChildFd) + "=" + std::to_string(pipe_fds[1])};
    // Holds pointers only: to the present environment and into env_texts, which must not change or
    // go away before the exec. The list has to end with a null pointer.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    for (auto& t : env_texts) env.push_back(t.data());
    env.push_back(nullptr);
    const std::string filter = "--gtest_filter=" + name;
    const pid_t child = fork();
    if (child == 0) {
        // The child drops only the reading end. The writing end stays open across the exec under
        // the same number, the one named in its environment.
        close(pipe_fds[0]);
        // Sends the child's test output to nowhere, so it does not mix with the parent's.
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        execle(self.c_str(), self.c_str(), filter.c_str(), static_cast<char*>(nullptr), env.data());
        // Reached only if the exec failed. _exit leaves out the exit handlers and the output
        // buffers copied from the parent.
        _exit(127);
    }
    // The parent has to give up its own writing end. While one is open, a read on the pipe never
    // sees its end, and the last loop of kill_child_after would hang.
    close(pipe_fds[1]);
    from_child = pipe_fds[0];
    return child;
}

// Kills the child once it has reported `steps` steps and `then_us` more microseconds have
// passed; the steps it reported in all (those that finished before the kill), or -1 when it
// was not the kill that stopped it.
int kill_child_after(pid_t child, int from_child, int steps, int then_us) {
    char byte;
    int seen = 0;
    while (seen < steps && read(from_child, &byte, 1) == 1) ++seen;
    usleep(static_cast<useconds_t>(then_us));
    kill(child, SIGKILL);
    while (read(from_child, &byte, 1) == 1) ++seen;  // steps that finished meanwhile
    close(from_child);
    int status = 0;
    // Also collects the dead child. An exit by code, such as 3 or 4, is not an end by signal and
    // gives -1.
    if (waitpid(child, &status, 0) != child || !WIFSIGNALED(status)) return -1;
    return seen;
}

TEST(SettingStoreKill, NeverLeavesAHalfWrittenStore) {
    // One folder serves all runs, so each child continues the store that the kill before it left
    // behind.
    fwtest::TempFolder folder;
    int acknowledged = 0;  // saves the children reported as returned, over all runs
    // Kill after a different number of saves and at a different moment inside a save.
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        int from_child = -1;
        const pid_t child =
            start_child("SettingStoreKill.ChildSavesUntilKilled", folder.path(), from_child);
        ASSERT_GE(child, 0);
        // Run 0 kills right after 3 saves, run 5 after 23 saves and 3500 more microseconds.
        const int wait_saves = 3 + run * 4;
        const int seen = kill_child_after(child, from_child, wait_saves, run * 700);
        ASSERT_GE(seen, 0) << "the child stopped by itself";
        ASSERT_GE(seen, wait_saves) << "the child failed before saving";
        acknowledged += seen;

        fwtest::LogCapture log;
        fw::SettingStore store;
        ASSERT_TRUE(store.open(folder.path()));
        EXPECT_EQ(store.last_open_result(), Result::Opened);
        EXPECT_EQ(log.count(LogLevel::Error), 0u);
        const int round = store.get_int("round");
        // The byte is written after the save returns, so a kill between the two leaves one more
        // round on disk than was reported. With 5 reported the store may hold 5 or 6, but never 4.
        EXPECT_GE(round, acknowledged) << "a save that returned was lost";
        EXPECT_LE(round, acknowledged + 1);
        // Equal numbers in all keys show that a save is stored as a whole; a mix of two rounds
        // would mean half of one.
        for (int k = 0; k < kKeys; ++k) {
            ASSERT_EQ(store.get_int("num" + std::to_string(k)), round) << "key " << k;
            ASSERT_EQ(store.get_string("key" + std::to_string(k)),
                      std::string(50 + k, 'a' + round % 26));
        }
        // The store may be one round ahead of the reports. Taking its own number keeps the count
        // right for the next run.
        acknowledged = round;  // the next child goes on from the store it finds
    }
}

// The child makes a new store in folder/0, folder/1, ... until it is killed.
TEST(SettingStoreKill, ChildMakesStoresUntilKilled) {
    const char* folder = std::getenv(kChildFolder);
    const char* fd_text = std::getenv(kChildFd);
    if (!folder || !fd_text) GTEST_SKIP() << "run by SettingStoreKill.NeverLeavesAStoreHalfMade";
    const int fd = std::atoi(fd_text);
    for (int n = 0; n < 100000; ++n) {
        fw::SettingStore store;
        if (!store.open(std::string(folder) + "/" + std::to_string(n))) std::_Exit(3);
        // Closed before it is reported, so a byte stands for a store that was made and closed
        // completely.
        store.close();
        const char done = 'x';
        if (write(fd, &done, 1) != 1) std::_Exit(5);
    }
    std::_Exit(0);
}

// A first start killed while it makes the store leaves no store or an empty one that opens
// cleanly: never a file without its table, which the next start would take for damage.
TEST(SettingStoreKill, NeverLeavesAStoreHalfMade) {
    fwtest::TempFolder folder;
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string runs = folder.file(std::to_string(run));
        fs::create_directories(runs);
        int from_child = -1;
        const pid_t child =
            start_child("SettingStoreKill.ChildMakesStoresUntilKilled", runs, from_child);
        ASSERT_GE(child, 0);
        // Run 0 kills right after 2 stores, run 5 after 7 stores and 1500 more microseconds.
        const int made = kill_child_after(child, from_child, 2 + run, run * 300);
        ASSERT_GE(made, 2 + run) << "the child stopped by itself or failed";
        // Stores 0 to made - 1 were reported. The one numbered `made` may have been under way, so
        // it is looked at too, which is why the loop runs up to and including it.
        for (int n = 0; n <= made; ++n) {
            const std::string one = runs + "/" + std::to_string(n);
            if (!fs::exists(one + "/" + fw::SettingStore::kFileName)) {
                EXPECT_EQ(n, made) << "only the store being made when the kill came may be missing";
                continue;
            }
            fwtest::LogCapture log;
            fw::SettingStore store;
            ASSERT_TRUE(store.open(one));
            // Opened, not Created: a file that is there at all has to be complete already.
            EXPECT_EQ(store.last_open_result(), Result::Opened) << "store " << n;
            EXPECT_EQ(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 0u)
                << "store " << n;
        }
    }
}

// What a creation cut short leaves beside the store's place is cleared by the next one.
TEST(SettingStoreOpen, ANewStoreIsMadeWholeOverWhatAnEarlierAttemptLeft) {
    fwtest::TempFolder folder;
    const std::string db = folder.file(fw::SettingStore::kFileName);
    // An empty database and a junk journal stand in for the leftovers. SQLite looks for a
    // "-journal" file beside the database it opens, so an old one could disturb the new store.
    write_file(db + ".new", "");
    write_file(db + ".new-journal", std::string(512, 'J'));
    fwtest::LogCapture log;
    {
        fw::SettingStore store;
        ASSERT_TRUE(store.open(folder.path()));
        EXPECT_EQ(store.last_open_result(), Result::Created);
        EXPECT_EQ(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 0u);
        // Neither leftover may survive, nor may the new attempt leave a file of its own.
        EXPECT_EQ(files_starting_with(folder.path(), "settings.db.new"),
                  std::vector<std::string>{});
        store.set_int("money", 7);
        ASSERT_TRUE(store.save());
    }
    fw::SettingStore store;
    ASSERT_TRUE(store.open(folder.path()));
    EXPECT_EQ(store.last_open_result(), Result::Opened);
    EXPECT_EQ(store.get_int("money"), 7);
}

// Gives each test a folder with a store and an older backup of it. Tests damage or remove one or
// both and then check what open() reports, which value of money comes back and which files remain.
class DamagedStore : public ::testing::Test {
  protected:
    // A store saved with money = `money`, then opened again, so the backup holds it.
    void make_store_with_backup(int money) {
        // For 300: the first open creates the store and 300 is saved, the second open backs that
        // up, and then 301 is saved. Reading 300 later therefore means the backup was used, and
        // 301 the store itself.
        fw::SettingStore store;
        ASSERT_TRUE(store.open(folder.path()));
        store.set_int("money", money);
        ASSERT_TRUE(store.save());
        store.close();
        ASSERT_TRUE(store.open(folder.path()));
        EXPECT_EQ(store.last_open_result(), Result::Opened);
        // Saved after the start: the backup still holds the start's state.
        store.set_int("money", money + 1);
        ASSERT_TRUE(store.save());
    }
    std::string db() const { return folder.file(fw::SettingStore::kFileName); }
    std::string backup() const { return db() + fw::SettingStore::kBackupSuffix; }
    // "garbage" is no database at all, while any other word keeps the start of the file and ruins
    // the rest, so opening has to look beyond the header.
    static void damage(const std::string& file, const std::string& how) {
        if (how == "garbage") {
            write_file(file, std::string(8192, 'Z'));
        } else {  // a valid header followed by torn pages
            std::string bytes = read_file(file);
            // A missing or tiny file would leave little to overwrite, and the test would then
            // prove nothing.
            ASSERT_GT(bytes.size(), 200u);
            // The header of an SQLite file takes the first 100 bytes. The length of the file stays
            // the same.
            for (size_t i = 100; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
            write_file(file, bytes);
        }
    }
    fwtest::TempFolder folder;
};

TEST_F(DamagedStore, EveryCleanStartKeepsABackupOfTheStore) {
    make_store_with_backup(300);
    ASSERT_TRUE(fs::exists(backup()));
    // Only the store is gone. With a backup beside it, open() has to restore and not create an
    // empty store.
    fs::remove(db());
    fwtest::LogCapture log;
    fw::SettingStore store;
    ASSERT_TRUE(store.open(folder.path()));
    EXPECT_EQ(store.last_open_result(), Result::RestoredBackup);
    EXPECT_EQ(store.get_int("money"), 300) << "the state at the last clean start";
}

TEST_F(DamagedStore, ADamagedStoreIsSetAsideAndTheBackupRestored) {
    for (const char* how : {"garbage", "torn pages"}) {
        SCOPED_TRACE(how);
        // Clears the store, the backup and files set aside in the round before, as all their names
        // begin with "settings". Otherwise the count of one damaged file below would be wrong in
        // the second round.
        for (auto& name : files_starting_with(folder.path(), "settings"))
            fs::remove(folder.file(name));
        make_store_with_backup(300);
        damage(db(), how);
        // Read before open() moves the file, to compare with the copy set aside.
        const std::string damaged_bytes = read_file(db());
        fwtest::LogCapture log;
        fw::SettingStore store;
        ASSERT_TRUE(store.open(folder.path()));
        EXPECT_EQ(store.last_open_result(), Result::RestoredBackup);
        EXPECT_TRUE(log.has_part(LogLevel::Error, "is damaged"));
        EXPECT_EQ(store.get_int("money"), 300);
        const auto aside = files_starting_with(folder.path(), "settings.db.damaged-");
        ASSERT_EQ(aside.size(), 1u) << "the damaged file is kept, not deleted";
        EXPECT_EQ(read_file(folder.file(aside[0])), damaged_bytes);
        store.set_int("money", 5);
        EXPECT_TRUE(store.save()) << "the restored store works";
        store.close();
        // Opening once more shows that the value saved after the restore really reached the disk.
        ASSERT_TRUE(store.open(folder.path()));
        EXPECT_EQ(store.get_int("money"), 5);
    }
}

TEST_F(DamagedStore, WithoutAUsableBackupTheStoreStartsFromDefaults) {
    for (const char* backup_state : {"missing", "damaged"}) {
        SCOPED_TRACE(backup_state);
        for (auto& name : files_starting_with(folder.path(), "settings"))
            fs::remove(folder.file(name));
        make_store_with_backup(300);
        damage(db(), "garbage");
        // Both cases must end alike: a backup that is there but damaged helps no more than a
        // missing one.
        if (std::string_view(backup_state) == "missing")
            fs::remove(backup());
        else
            damage(backup(), "garbage");
        fwtest::LogCapture log;
        fw::SettingStore store;
        ASSERT_TRUE(store.open(folder.path()));
        EXPECT_EQ(store.last_open_result(), Result::ResetDamaged);
        EXPECT_TRUE(log.has(LogLevel::Error, "Settings store starts from defaults."));
        EXPECT_EQ(store.count(), 0u);
        // One file even when the backup is damaged too: only the store itself is set aside under
        // this name.
        EXPECT_EQ(files_starting_with(folder.path(), "settings.db.damaged-").size(), 1u);
        store.set_int("money", 9);
        EXPECT_TRUE(store.save());
    }
}

// A file that holds no settings table is damage, not an empty store: it must never replace
// the backup, which is restored instead.
TEST_F(DamagedStore, AFileWithoutTheSettingsTableIsDamageAndTheBackupIsRestored) {
    for (const char* how : {"zero bytes", "another database", "another layout"}) {
        SCOPED_TRACE(how);
        for (auto& name : files_starting_with(folder.path(), "settings"))
            fs::remove(folder.file(name));
        make_store_with_backup(300);
        // Removed first, so that run_sql creates a fresh database under the store's name instead
        // of altering the old one.
        fs::remove(db());
        // The last case has a table of the right name but other columns, so finding the name
        // "settings" is not enough.
        if (std::string_view(how) == "zero bytes")
            write_file(db(), "");
        else if (std::string_view(how) == "another database")
            run_sql(db(), "CREATE TABLE scores (name TEXT, points INTEGER)");
        else
            run_sql(db(), "CREATE TABLE settings (key TEXT PRIMARY KEY, data BLOB)");
        fwtest::LogCapture log;
        {
            fw::SettingStore store;
            ASSERT_TRUE(store.open(folder.path()));
            EXPECT_EQ(store.last_open_result(), Result::RestoredBackup);
            EXPECT_TRUE(log.has_part(LogLevel::Error, "no settings table"));
            EXPECT_EQ(store.get_int("money"), 300);
            EXPECT_EQ(files_starting_with(folder.path(), "settings.db.damaged-").size(), 1u);
        }
        // The second open finds a good store and backs it up again. The backup's single row shows
        // that nothing of the foreign file got into it.
        fw::SettingStore store;
        ASSERT_TRUE(store.open(folder.path()));
        EXPECT_EQ(store.last_open_result(), Result::Opened);
        EXPECT_EQ(store.get_int("money"), 300);
        EXPECT_EQ(raw_rows(backup()), (std::vector<std::string>{"money|0|integer|300"}));
    }
}

TEST_F(DamagedStore, RowsThatCannotBeReadStayOnDiskAsTheyAre) {
    make_store_with_backup(300);
    // Sorted by key to match raw_rows. Each row breaks its type in its own way: 5000000000 does
    // not fit 32 bits, 1e300 is beyond a float, 7 is no bool, type 9 is not known, and the others
    // hold a blob, NULL or text.
    const std::vector<std::string> odd = {
        "big.int|0|integer|5000000000", "blob.text|3|blob|X'00FF'", "float.huge|1|real|1.0e+300",
        "null.int|0|null|NULL",         "odd.bool|2|integer|7",     "text.int|0|text|'abc'",
        "unknown.type|9|text|'x'"};
    run_sql(db(),
            "INSERT INTO settings VALUES ('text.int', 0, 'abc'), ('big.int', 0, 5000000000), "
            "('odd.bool', 2, 7), ('unknown.type', 9, 'x'), ('blob.text', 3, X'00FF'), "
            "('null.int', 0, NULL), ('float.huge', 1, 1e300)");
    // Leaves out the rows that the test itself writes, so only the odd ones are compared.
    auto odd_rows = [&](const std::string& file) {
        std::vector<std::string> out;
        for (const std::string& row : raw_rows(file))
            if (row.rfind("money|", 0) != 0 && row.rfind("new|", 0) != 0) out.push_back(row);
        return out;
    };
    {
        fwtest::LogCapture log;
        fw::SettingStore store;
        ASSERT_TRUE(store.open(folder.path()));
        // One warning for each of the seven rows. None of them enters memory, so the count below
        // is 1, for money alone.
        EXPECT_EQ(log.count(LogLevel::Warning), odd.size());
        EXPECT_TRUE(log.has(LogLevel::Warning,
                            "Setting 'text.int' can not be read as its stored type; it is left "
                            "as it is on disk."));
        EXPECT_EQ(store.count(), 1u);
        EXPECT_FALSE(store.has("text.int"));
        // To a reader such a key looks absent, so the fallback comes back.
        EXPECT_EQ(store.get_int("big.int", -1), -1);
        store.set_int("new", 1);
        store.set_int("money", 7);
        // This save writes new and money. Writing memory out as the whole table would lose the odd
        // rows.
        ASSERT_TRUE(store.save());
    }
    EXPECT_EQ(odd_rows(db()), odd) << "a save keeps them";
    {
        fw::SettingStore store;
        ASSERT_TRUE(store.open(folder.path()));
        EXPECT_EQ(store.get_int("money"), 7);
        EXPECT_EQ(odd_rows(backup()), odd) << "and so does the backup";
        // The program's own write or removal of such a key replaces it.
        store.set_int("text.int", 5);
        EXPECT_TRUE(store.remove("big.int"));
        EXPECT_TRUE(store.remove("new"));
        ASSERT_TRUE(store.save());
    }
    // Drops big.int at the front, which was removed, and the last two rows, text.int and
    // unknown.type. They are added again by hand, text.int with its new value 5, which keeps the
    // order by key.
    std::vector<std::string> expected(odd.begin() + 1, odd.end() - 2);
    expected.push_back("text.int|0|integer|5");
    expected.push_back("unknown.type|9|text|'x'");
    EXPECT_EQ(odd_rows(db()), expected);
}

// In a folder that cannot be written the damaged store cannot be set aside nor the backup
// copied in: the backup is good and must be called so, serve in memory, and stay as it is.
TEST_F(DamagedStore, AGoodBackupThatCannotBeRestoredServesInMemory) {
    make_store_with_backup(300);
    damage(db(), "garbage");
    const std::string backup_bytes = read_file(backup());
    chmod(fs::path(folder.path()).parent_path().c_str(), 0755);  // not below /tmp itself
    // Mode 0555 allows listing and reading but no new files, renames or deletions. Root would not
    // be held back by it, so the checks run without privileges.
    chmod(folder.path().c_str(), 0555);
    const int result = testsupport::run_unprivileged([&] {
        fwtest::LogCapture log;
        fw::SettingStore store;
        // open() returns false although the values can be read: it promises a store that can be
        // saved. Each failed check returns its own number, so the result names the one that
        // failed.
        if (store.open(folder.path())) return 1;
        if (store.last_open_result() != Result::Failed) return 2;
        if (log.has_part(LogLevel::Error, "not usable")) return 3;
        if (!log.has_part(LogLevel::Error, "Settings backup '" + backup() +
                                               "' can not be restored (unable to open database "
                                               "file); its values are used in memory only"))
            return 4;
        if (store.get_int("money") != 300) return 5;
        if (store.save()) return 6;
        return 0;
    });
    // Write permission comes back before the checks, whatever the result, since entries of a
    // read-only folder cannot be removed.
    chmod(folder.path().c_str(), 0755);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_file(backup()), backup_bytes);
}

TEST(SettingStoreOpen, AFolderThatCannotBeMadeKeepsValuesInMemoryOnly) {
    fwtest::TempFolder folder;
    // A plain file stands where a folder is needed, so creating "below" fails for every user, root
    // included, and no change of permissions is needed.
    write_file(folder.file("file"), "x");
    fwtest::LogCapture log;
    fw::SettingStore store;
    EXPECT_FALSE(store.open(folder.file("file") + "/below"));
    EXPECT_EQ(store.last_open_result(), Result::Failed);
    EXPECT_EQ(log.count(LogLevel::Error), 1u);
    // Values still work within the process; only save() reports that nothing can be kept.
    store.set_int("a", 1);
    EXPECT_EQ(store.get_int("a"), 1);
    EXPECT_FALSE(store.save());
}

}  // namespace
