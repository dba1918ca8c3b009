#pragma once
// The persistent settings store: typed values (int, float, bool, text) by text key in a
// SQLite database in the user data folder.
//
// Durability: set and remove change memory only. save() makes the file hold exactly the
// values in memory in one transaction with full sync (synchronous=EXTRA, rollback journal),
// so a save that has returned survives a power cut, and a process killed at any moment
// leaves the database as of the last completed save. Values never saved are lost on a
// crash; that is the contract. A save writes only the rows that differ from what the file
// holds (kept since the open and the last save; when another connection wrote the file
// meanwhile, every value is written again), with statements prepared once; a save with
// nothing to change writes nothing.
//
// Files in the folder: "settings.db" (the store), "settings.db.bak" (a copy made after each
// clean open: the store's image is taken at the open, and written and synced by a thread of
// its own so that the start does not wait on the disk; close() waits for it; it writes a
// temporary file of its own, "settings.db.bak.tmp-XXXXXX", renamed over the backup when whole,
// so two stores opened on one folder never mix their backups; a failed backup is logged by the
// main thread at the next save or the close), and on damage
// "settings.db.damaged-YYYYMMDD-HHMMSS" (the damaged file set aside, never deleted). A database is
// damaged when SQLite says so, when its quick check fails, or when a file that was there holds no
// settings table of this layout (a zero-byte file included). Opening a damaged database logs an
// error, sets it aside and restores the backup, or starts empty when there is no usable backup. A
// backup is made only of a store that passed every check. Other open failures (no folder, no
// permission) log an error, touch no file, and leave the store working in memory only: save() then
// fails. So does a good backup that cannot be put in place (a read-only folder); its values are
// then used in memory, and no empty store is made that could later replace it.
//
// A stored row the store cannot read as its type (text in an int, a 64-bit number, an
// unknown type) is logged and left exactly as it is on disk: it is not a value in memory,
// and saves keep it until the program writes or removes that key.
//
// Keys and values reach SQL only as bound parameters. Main thread only.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace fw {

using SettingValue = std::variant<int, float, bool, std::string>;
struct SqlError;

class SettingStore {
  public:
    SettingStore() = default;
    ~SettingStore();
    SettingStore(const SettingStore&) = delete;
    SettingStore& operator=(const SettingStore&) = delete;

    static constexpr const char* kFileName = "settings.db";
    static constexpr const char* kBackupSuffix = ".bak";

    // Opens (creating when missing) the store in `folder` and loads its values, replacing
    // whatever is in memory. Returns true when the database is usable for saving.
    bool open(const std::string& folder);
    bool is_open() const { return db_ != nullptr; }
    void close();
    const std::string& path() const { return path_; }
    // What the last open did, for the caller's log and tests.
    enum class OpenResult { NotOpened, Opened, Created, RestoredBackup, ResetDamaged, Failed };
    OpenResult last_open_result() const { return open_result_; }

    bool has(std::string_view key) const { return values_.find(key) != values_.end(); }
    // False when the key was not there (neither a value nor an unreadable row).
    bool remove(std::string_view key);
    void remove_all() {
        values_.clear();
        unreadable_.clear();
    }
    size_t count() const { return values_.size(); }
    std::vector<std::string> keys() const;

    // Typed reads: the stored value when the key holds exactly that type, else `fallback`
    // (a key holding another type also logs a warning).
    bool get_bool(std::string_view key, bool fallback = false) const;
    int get_int(std::string_view key, int fallback = 0) const;
    float get_float(std::string_view key, float fallback = 0.f) const;
    std::string get_string(std::string_view key, std::string_view fallback = "") const;
    const SettingValue* find(std::string_view key) const;

    // Keys of stored rows that could not be read (left on disk as they are).
    const std::set<std::string, std::less<>>& unreadable_keys() const { return unreadable_; }

    // Writes replace any earlier value of the key, whatever its type (an unreadable row too).
    void set_bool(std::string key, bool value) { set(std::move(key), value); }
    void set_int(std::string key, int value) { set(std::move(key), value); }
    void set_float(std::string key, float value) { set(std::move(key), value); }
    void set_string(std::string key, std::string value) { set(std::move(key), std::move(value)); }

    // Makes the file hold every value in one durable transaction; false (with an error line)
    // when the store is not open or the write failed (then the file keeps the previous save).
    bool save();

  private:
    void set(std::string key, SettingValue value) {
        if (auto it = unreadable_.find(key); it != unreadable_.end()) unreadable_.erase(it);
        values_[std::move(key)] = std::move(value);
    }
    // `existed`: the file was there before this open, so it must hold the settings table.
    bool open_database(const std::string& file, bool create, bool existed, std::string& error,
                       bool& damaged);
    bool load_values(sqlite3* db, std::string& error, bool& damaged);
    // A save's statements, prepared at their first use and kept until the close.
    enum Statement { kBegin, kCommit, kRollback, kDataVersion, kUpsert, kErase, kKeys, kCount };
    sqlite3_stmt* statement(Statement which, SqlError& err);  // reset, bindings cleared
    bool run(Statement which, SqlError& err,
             const std::function<void(sqlite3_stmt*)>& bind = nullptr);
    void finalize_statements();
    // SQLite's count of commits by other connections; -1 when it cannot be read.
    int64_t data_version();
    // What the file holds: after an open, what was loaded; after another connection wrote
    // it, its keys with unknown contents.
    void know_disk_as_loaded();
    bool relearn_disk_keys(SqlError& err);
    // The rows a save deletes and the values it writes (keys into disk_ and values_).
    struct Changes {
        std::vector<const std::string*> dropped, written;
        bool empty() const { return dropped.empty() && written.empty(); }
    };
    Changes changes() const;
    bool make_backup();
    // Waits until the backup being written (if any) is on disk.
    void finish_backup();
    // Puts the backup in place of a missing or damaged store, else starts an empty one.
    bool restore_backup();
    void set_aside(const std::string& file);

    sqlite3* db_ = nullptr;
    std::string folder_;
    std::string path_;
    OpenResult open_result_ = OpenResult::NotOpened;
    std::map<std::string, SettingValue, std::less<>> values_;
    std::set<std::string, std::less<>> unreadable_;
    // The rows of the file as of the open or the last save: their values, or nullopt where
    // the content is not known to be any value (an unreadable row).
    std::map<std::string, std::optional<SettingValue>, std::less<>> disk_;
    int64_t disk_version_ = -1;  // data_version() when disk_ was last right
    sqlite3_stmt* statements_[kCount] = {};
    std::thread backup_writer_;
    std::atomic<bool> backup_done_{false};  // set by the writer as its last step
    std::string backup_error_;              // the writer's failure; read after the join
};

}  // namespace fw
