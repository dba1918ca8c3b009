#include "framework/core/setting_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/core/log.h"

namespace fw {

namespace fs = std::filesystem;

// A failure with its SQLite code, so callers can tell damage from other trouble.
struct SqlError {
    int rc = SQLITE_OK;
    std::string text;
};

namespace {

// Stored type codes of the "type" column.
enum StoredType : int { kInt = 0, kFloat = 1, kBool = 2, kText = 3 };

bool is_damage(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool exec(sqlite3* db, const char* sql, SqlError& err) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return true;
    err.rc = rc;
    err.text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return false;
}

// PRAGMA quick_check answers one row "ok" for a sound database.
bool quick_check(sqlite3* db, SqlError& err) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    std::string verdict;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(st, 0);
            verdict = text ? reinterpret_cast<const char*>(text) : "";
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) {
        err.rc = rc;
        err.text = sqlite3_errstr(rc);
        return false;
    }
    if (verdict != "ok") {
        err.rc = SQLITE_CORRUPT;
        err.text = "quick_check: " + verdict;
        return false;
    }
    return true;
}

// A settings table of this store's layout. A file that holds none (a zero-byte file, some
// other database) is not a settings store: reported as damage, so that it is set aside
// rather than taken for an empty store.
bool check_layout(sqlite3* db, SqlError& err) {
    sqlite3_stmt* st = nullptr;
    const int rc =
        sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings LIMIT 0", -1, &st, nullptr);
    sqlite3_finalize(st);
    if (rc == SQLITE_OK) return true;
    if ((rc & 0xFF) == SQLITE_ERROR) {  // no such table or column
        err.rc = SQLITE_CORRUPT;
        err.text = std::string("no settings table (") + sqlite3_errmsg(db) + ")";
    } else {
        err.rc = rc;
        err.text = sqlite3_errstr(rc);
    }
    return false;
}

// Reads one stored row as the value its type code names; false when the stored value is
// not exactly that (text or a 64-bit number in an int, a bool other than 0 or 1, a float
// beyond the float range, an unknown type code).
bool read_row_value(sqlite3_stmt* st, SettingValue& out) {
    const int stored = sqlite3_column_type(st, 2);
    switch (sqlite3_column_int(st, 1)) {
        case kInt: {
            const sqlite3_int64 v = sqlite3_column_int64(st, 2);
            if (stored != SQLITE_INTEGER || v < std::numeric_limits<int>::min() ||
                v > std::numeric_limits<int>::max())
                return false;
            out = static_cast<int>(v);
            return true;
        }
        case kFloat: {
            const double v = sqlite3_column_double(st, 2);
            if ((stored != SQLITE_FLOAT && stored != SQLITE_INTEGER) ||
                !(std::fabs(v) <= std::numeric_limits<float>::max()))
                return false;
            out = static_cast<float>(v);
            return true;
        }
        case kBool: {
            const sqlite3_int64 v = sqlite3_column_int64(st, 2);
            if (stored != SQLITE_INTEGER || (v != 0 && v != 1)) return false;
            out = v == 1;
            return true;
        }
        case kText: {
            if (stored != SQLITE_TEXT) return false;
            const unsigned char* v = sqlite3_column_text(st, 2);
            out = std::string(v ? reinterpret_cast<const char*>(v) : "",
                              static_cast<size_t>(sqlite3_column_bytes(st, 2)));
            return true;
        }
        default:
            return false;
    }
}

// Makes a rename or new file in `folder` durable.
void sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes `bytes` to a new file of its own beside `target` ("<target>.tmp-XXXXXX", never
// one another writer uses), syncs it and sets `file` to its name; false with `error` on
// failure (then no file is left).
bool write_temp_durably(const std::string& target, const std::string& bytes, std::string& file,
                        std::string& error) {
    std::string name = target + ".tmp-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::system_category().message(errno);
        return false;
    }
    const auto fail = [&] {
        error = std::system_category().message(errno);
        ::close(fd);
        ::unlink(name.c_str());
        return false;
    };
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail();
        done += static_cast<size_t>(n);
    }
    if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) return fail();
    if (::close(fd) != 0) {
        error = std::system_category().message(errno);
        ::unlink(name.c_str());
        return false;
    }
    file = std::move(name);
    return true;
}

std::string utc_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

void remove_quietly(const std::string& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

// The side files SQLite may keep next to a database.
constexpr const char* kSideSuffixes[] = {"-journal", "-wal", "-shm"};

// Copies the database `from` (a live connection) into a new file `to` through the backup
// API, written durably; false with `err` on failure (the partial file is removed).
bool copy_database(sqlite3* from, const std::string& to, SqlError& err) {
    remove_quietly(to);
    for (const char* s : kSideSuffixes) remove_quietly(to + s);
    sqlite3* dest = nullptr;
    int rc =
        sqlite3_open_v2(to.c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK &&
        exec(dest, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;", err)) {
        sqlite3_backup* b = sqlite3_backup_init(dest, "main", from, "main");
        if (b) {
            rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
        } else {
            rc = sqlite3_errcode(dest);
        }
        if (rc != SQLITE_OK) {
            err.rc = rc;
            err.text = sqlite3_errstr(rc);
        }
    } else if (rc != SQLITE_OK) {
        err.rc = rc;
        err.text = sqlite3_errstr(rc);
    }
    const bool ok = err.rc == SQLITE_OK;
    sqlite3_close(dest);
    if (!ok) remove_quietly(to);
    return ok;
}

// Removes the temporary files of backup writers that were killed mid-write: those older
// than a minute (a live writer's file is seconds old at most, and may belong to another
// store open in the same folder).
void remove_stale_backup_temps(const std::string& folder, const std::string& backup) {
    const std::string prefix = fs::path(backup).filename().string() + ".tmp";
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        std::error_code time_ec;
        const auto written = fs::last_write_time(it->path(), time_ec);
        if (!time_ec && now - written > std::chrono::minutes(1))
            remove_quietly(it->path().string());
    }
}

// Makes an empty store (the settings table, nothing else) as the new file `file`, whole or
// not at all: it is built and committed under a side name, then renamed into place. A
// crash while a store is first made thus leaves no store or an empty one, never a file
// without its table, which the next start would have to take for damage. False with `err`
// when it cannot be made (the side file is removed).
bool create_store_file(const std::string& file, const std::string& folder, SqlError& err) {
    const std::string making = file + ".new";
    remove_quietly(making);  // what a creation cut short left
    for (const char* s : kSideSuffixes) remove_quietly(making + s);
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(making.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        err.rc = rc;
        err.text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    } else {
        exec(db,
             "PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA; "
             "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)",
             err);
    }
    sqlite3_close(db);
    if (err.rc == SQLITE_OK) {
        std::error_code ec;
        fs::rename(making, file, ec);
        if (ec) {
            err.rc = SQLITE_CANTOPEN;
            err.text = ec.message();
        }
        sync_folder(folder);
    }
    if (err.rc == SQLITE_OK) return true;
    remove_quietly(making);
    for (const char* s : kSideSuffixes) remove_quietly(making + s);
    return false;
}

}  // namespace

SettingStore::~SettingStore() {
    close();
}

void SettingStore::close() {
    finish_backup();
    finalize_statements();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    disk_.clear();
    disk_version_ = -1;
}

bool SettingStore::open(const std::string& folder) {
    close();
    values_.clear();
    folder_ = folder;
    path_ = (fs::path(folder) / kFileName).string();
    open_result_ = OpenResult::Failed;

    std::error_code created, ec;
    fs::create_directories(folder, created);
    if (!fs::is_directory(folder, ec)) {
        const std::error_code& reason = created ? created : ec;
        engine::log_error(engine::format_message(
            "Settings folder '{0}' can not be created ({1}); settings are kept in memory only.",
            {folder, reason ? reason.message() : std::string("not a folder")}));
        return false;
    }
    const std::string backup = path_ + kBackupSuffix;
    const bool existed = fs::exists(path_, ec);
    if (!existed && fs::exists(backup, ec)) {
        // A store that vanished while its backup stayed (e.g. a restore cut short).
        engine::log_warning(engine::format_message(
            "Settings store '{0}' is missing; restoring its backup.", {path_}));
        if (restore_backup()) return true;
    }

    std::string error;
    bool damaged = false;
    if (open_database(path_, true, existed, error, damaged)) {
        open_result_ = existed ? OpenResult::Opened : OpenResult::Created;
        make_backup();
        return true;
    }
    if (!damaged) {
        engine::log_error(engine::format_message(
            "Settings store '{0}' can not be opened ({1}); settings are kept in memory only.",
            {path_, error}));
        return false;
    }
    engine::log_error(
        engine::format_message("Settings store '{0}' is damaged: {1}", {path_, error}));
    set_aside(path_);
    return restore_backup();
}

bool SettingStore::open_database(const std::string& file, bool create, bool existed,
                                 std::string& error, bool& damaged) {
    damaged = false;
    values_.clear();
    unreadable_.clear();
    SqlError err;
    // Only a new file gets the table (made whole before it takes the store's name); one that
    // was there must already hold it.
    if (create && !existed) create_store_file(file, folder_, err);
    const int rc = err.rc != SQLITE_OK
                       ? err.rc
                       : sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        if (err.rc == SQLITE_OK) {
            err.rc = rc;
            err.text = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        }
    } else {
        sqlite3_busy_timeout(db_, 2000);
        // Rollback journal with full sync: a crash mid-save rolls back to the previous save
        // when the file is next opened. EXTRA, not FULL: the commit is the journal's unlink,
        // and only EXTRA syncs the folder after it, so that a power cut right after a save
        // cannot bring the journal back and roll that save away.
        if (exec(db_, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA;", err) &&
            quick_check(db_, err) && check_layout(db_, err)) {
            std::string load_error;
            if (load_values(db_, load_error, damaged)) {
                know_disk_as_loaded();
                return true;
            }
            err.rc = damaged ? SQLITE_CORRUPT : SQLITE_ERROR;
            err.text = load_error;
        }
    }
    damaged = is_damage(err.rc);
    error = err.text;
    close();
    values_.clear();
    unreadable_.clear();
    return false;
}

bool SettingStore::load_values(sqlite3* db, std::string& error, bool& damaged) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings", -1, &st, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* key_text = sqlite3_column_text(st, 0);
        std::string key = key_text ? reinterpret_cast<const char*>(key_text) : "";
        SettingValue value;
        if (read_row_value(st, value)) {
            values_[key] = std::move(value);
        } else {
            engine::log_warning(engine::format_message(
                "Setting '{0}' can not be read as its stored type; it is left as it is on disk.",
                {key}));
            unreadable_.insert(std::move(key));
        }
        rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_DONE) return true;
    damaged = is_damage(rc);
    error = sqlite3_errstr(rc);
    return false;
}

void SettingStore::set_aside(const std::string& file) {
    std::string aside = file + ".damaged-" + utc_stamp();
    std::error_code ec;
    for (int n = 1; fs::exists(aside, ec); ++n)
        aside = file + ".damaged-" + utc_stamp() + "-" + std::to_string(n);
    fs::rename(file, aside, ec);
    if (ec) {
        engine::log_error(engine::format_message(
            "Can not set aside damaged settings store '{0}': {1}", {file, ec.message()}));
    } else {
        engine::log_error(
            engine::format_message("Damaged settings store set aside as '{0}'.", {aside}));
    }
    // A journal beside a damaged file belongs to it; it must never be applied to a restore.
    for (const char* s : kSideSuffixes) {
        if (!fs::exists(file + s, ec)) continue;
        fs::rename(file + s, aside + s, ec);
    }
    sync_folder(folder_);
}

bool SettingStore::restore_backup() {
    const std::string backup = path_ + kBackupSuffix;
    const std::string restoring = path_ + ".restore";
    std::error_code ec;
    bool restored = false;
    if (fs::exists(backup, ec)) {
        // Check the backup, then copy it aside and rename it in, so a crash mid-copy never
        // leaves a half-written store in place.
        sqlite3* from = nullptr;
        SqlError err;
        const int rc = sqlite3_open_v2(backup.c_str(), &from, SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK) err.text = from ? sqlite3_errmsg(from) : sqlite3_errstr(rc);
        const bool usable = rc == SQLITE_OK && quick_check(from, err) && check_layout(from, err);
        if (!usable) {
            engine::log_error(engine::format_message("Settings backup '{0}' is not usable: {1}",
                                                     {backup, err.text}));
        } else if (copy_database(from, restoring, err)) {
            fs::rename(restoring, path_, ec);
            restored = !ec;
            if (ec) err.text = ec.message();
            sync_folder(folder_);
        }
        if (usable && !restored) {
            // The backup is good; only putting it in place failed (a read-only folder, a full
            // disk). Its values serve in memory, and no empty store is made that a later start
            // would back up over it.
            remove_quietly(restoring);
            std::string load_error;
            bool damaged = false;
            load_values(from, load_error, damaged);
            sqlite3_close(from);
            open_result_ = OpenResult::Failed;
            engine::log_error(engine::format_message(
                "Settings backup '{0}' can not be restored ({1}); its values are used in memory "
                "only and settings are not saved.",
                {backup, err.text}));
            return false;
        }
        sqlite3_close(from);
    }
    std::string error;
    bool damaged = false;
    if (restored && open_database(path_, false, true, error, damaged)) {
        open_result_ = OpenResult::RestoredBackup;
        engine::log_error(
            engine::format_message("Settings store restored from backup '{0}'.", {backup}));
        return true;
    }
    if (restored) set_aside(path_);  // the copy did not open either
    if (open_database(path_, true, fs::exists(path_, ec), error, damaged)) {
        open_result_ = OpenResult::ResetDamaged;
        engine::log_error("Settings store starts from defaults.");
        return true;
    }
    open_result_ = OpenResult::Failed;
    engine::log_error(engine::format_message(
        "Settings store '{0}' can not be created ({1}); settings are kept in memory only.",
        {path_, error}));
    return false;
}

bool SettingStore::make_backup() {
    finish_backup();
    // The image of the store as it passed its checks, taken now (memory only, no I/O); the
    // durable write goes to a thread, off the start-up's path. A crash before it is done
    // leaves the previous backup in place.
    sqlite3_int64 size = 0;
    unsigned char* image = sqlite3_serialize(db_, "main", &size, 0);
    if (!image || size <= 0) {
        sqlite3_free(image);
        engine::log_warning(
            engine::format_message("Settings backup failed: {0}", {"the store could not be read"}));
        return false;
    }
    std::string bytes(reinterpret_cast<const char*>(image), static_cast<size_t>(size));
    sqlite3_free(image);
    remove_stale_backup_temps(folder_, path_ + kBackupSuffix);
    // The writer only touches its own temporary file and reports through backup_error_,
    // which the main thread reads after joining it (finish_backup) and logs: log sinks and
    // the store are the main thread's.
    backup_error_.clear();
    backup_done_.store(false);
    backup_writer_ = std::thread(
        [this, bytes = std::move(bytes), backup = path_ + kBackupSuffix, folder = folder_] {
            std::string temp, error;
            if (write_temp_durably(backup, bytes, temp, error)) {
                std::error_code ec;
                fs::rename(temp, backup, ec);
                sync_folder(folder);
                if (ec) {
                    remove_quietly(temp);
                    error = ec.message();
                }
            }
            backup_error_ = std::move(error);
            backup_done_.store(true);
        });
    return true;
}

void SettingStore::finish_backup() {
    if (!backup_writer_.joinable()) return;
    backup_writer_.join();
    if (!backup_error_.empty())
        engine::log_warning(engine::format_message("Settings backup failed: {0}", {backup_error_}));
    backup_error_.clear();
}

bool SettingStore::remove(std::string_view key) {
    bool found = false;
    if (auto it = values_.find(key); it != values_.end()) {
        values_.erase(it);
        found = true;
    }
    if (auto it = unreadable_.find(key); it != unreadable_.end()) {
        unreadable_.erase(it);
        found = true;
    }
    return found;
}

std::vector<std::string> SettingStore::keys() const {
    std::vector<std::string> out;
    for (auto& [k, v] : values_) out.push_back(k);
    return out;
}

const SettingValue* SettingStore::find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

namespace {

template <class T>
T typed_get(const SettingStore& store, std::string_view key, T fallback, const char* type) {
    const SettingValue* v = store.find(key);
    if (!v) return fallback;
    if (const T* t = std::get_if<T>(v)) return *t;
    engine::log_warning(engine::format_message("Setting '{0}' is not stored as {1}.", {key, type}));
    return fallback;
}

}  // namespace

bool SettingStore::get_bool(std::string_view key, bool fallback) const {
    return typed_get<bool>(*this, key, fallback, "bool");
}
int SettingStore::get_int(std::string_view key, int fallback) const {
    return typed_get<int>(*this, key, fallback, "int");
}
float SettingStore::get_float(std::string_view key, float fallback) const {
    return typed_get<float>(*this, key, fallback, "float");
}
std::string SettingStore::get_string(std::string_view key, std::string_view fallback) const {
    return typed_get<std::string>(*this, key, std::string(fallback), "text");
}

namespace {

const char* const kStatementSql[] = {
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "PRAGMA data_version",
    "INSERT OR REPLACE INTO settings (key, type, value) VALUES (?1, ?2, ?3)",
    "DELETE FROM settings WHERE key = ?1",
    "SELECT key FROM settings",
};

void bind_value(sqlite3_stmt* st, const SettingValue& value) {
    if (const int* i = std::get_if<int>(&value)) {
        sqlite3_bind_int(st, 2, kInt);
        sqlite3_bind_int(st, 3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
        sqlite3_bind_int(st, 2, kFloat);
        sqlite3_bind_double(st, 3, *f);
    } else if (const bool* b = std::get_if<bool>(&value)) {
        sqlite3_bind_int(st, 2, kBool);
        sqlite3_bind_int(st, 3, *b ? 1 : 0);
    } else {
        const std::string& text = std::get<std::string>(value);
        sqlite3_bind_int(st, 2, kText);
        sqlite3_bind_text(st, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
}

void bind_key(sqlite3_stmt* st, const std::string& key) {
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

}  // namespace

sqlite3_stmt* SettingStore::statement(Statement which, SqlError& err) {
    sqlite3_stmt*& st = statements_[which];
    if (!st) {
        const int rc = sqlite3_prepare_v3(db_, kStatementSql[which], -1, SQLITE_PREPARE_PERSISTENT,
                                          &st, nullptr);
        if (rc != SQLITE_OK) {
            err.rc = rc;
            err.text = sqlite3_errmsg(db_);
            return nullptr;
        }
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return st;
}

bool SettingStore::run(Statement which, SqlError& err,
                       const std::function<void(sqlite3_stmt*)>& bind) {
    sqlite3_stmt* st = statement(which, err);
    if (!st) return false;
    if (bind) bind(st);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    err.rc = rc;
    err.text = sqlite3_errmsg(db_);
    return false;
}

int64_t SettingStore::data_version() {
    SqlError ignored;
    sqlite3_stmt* st = statement(kDataVersion, ignored);
    const int64_t version = st && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    if (st) sqlite3_reset(st);
    return version;
}

void SettingStore::finalize_statements() {
    for (sqlite3_stmt*& st : statements_) {
        sqlite3_finalize(st);
        st = nullptr;
    }
}

void SettingStore::know_disk_as_loaded() {
    disk_.clear();
    for (const auto& [key, value] : values_) disk_.emplace(key, value);
    for (const std::string& key : unreadable_) disk_.emplace(key, std::nullopt);
    disk_version_ = data_version();
}

bool SettingStore::relearn_disk_keys(SqlError& err) {
    sqlite3_stmt* st = statement(kKeys, err);
    if (!st) return false;
    disk_.clear();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(st, 0);
        disk_.emplace(k ? reinterpret_cast<const char*>(k) : "", std::nullopt);
    }
    sqlite3_reset(st);
    if (rc == SQLITE_DONE) return true;
    err.rc = rc;
    err.text = sqlite3_errmsg(db_);
    return false;
}

SettingStore::Changes SettingStore::changes() const {
    Changes c;
    for (const auto& [key, held] : disk_)
        if (!values_.count(key) && !unreadable_.count(key)) c.dropped.push_back(&key);
    for (const auto& [key, value] : values_) {
        auto it = disk_.find(key);
        if (it == disk_.end() || !it->second || *it->second != value) c.written.push_back(&key);
    }
    return c;
}

bool SettingStore::save() {
    // A backup written meanwhile says how it went now, not only at the close.
    if (backup_done_.load()) finish_backup();
    if (!db_) {
        engine::log_error("Settings store is not open; the settings are not saved.");
        return false;
    }
    SqlError err;
    bool ok = run(kBegin, err);
    const bool began = ok;
    // Another connection wrote the file since (a second store on the folder): what this one
    // knew of its rows is stale, so every value is written and every other row deleted.
    const int64_t version = ok ? data_version() : -1;
    if (ok && (version != disk_version_ || version < 0)) ok = relearn_disk_keys(err);
    // With nothing to change the commit writes nothing and syncs nothing.
    const Changes c = changes();
    for (size_t i = 0; ok && i < c.dropped.size(); ++i)
        ok = run(kErase, err, [&](sqlite3_stmt* st) { bind_key(st, *c.dropped[i]); });
    for (size_t i = 0; ok && i < c.written.size(); ++i)
        ok = run(kUpsert, err, [&](sqlite3_stmt* st) {
            bind_key(st, *c.written[i]);
            bind_value(st, values_.find(*c.written[i])->second);
        });
    if (ok) ok = run(kCommit, err);
    if (!ok) {
        SqlError ignored;
        if (began) run(kRollback, ignored);
        disk_version_ = -1;  // the file is as before, but learn its rows again next time
        engine::log_error(engine::format_message("Settings store save failed: {0}", {err.text}));
        return false;
    }
    for (const std::string* key : c.dropped) disk_.erase(*key);
    for (const std::string* key : c.written) disk_[*key] = values_.find(*key)->second;
    disk_version_ = version;
    return true;
}

}  // namespace fw
