/*
 * Keeps a folder with an active version list, a pending one and the files they name. open() reads
 * both lists from disk, load_pending() takes in a pending list written since, and commit_pending()
 * renames it over the active one. Files carry their hash in the name, so old and new content lie
 * side by side until the commit. Opening and committing both end by deleting the files that
 * neither list names.
 */
#include "framework/runtime/resource_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "framework/runtime/sync_folder.h"

namespace fw {

namespace fs = std::filesystem;

namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Parses a list file; nullopt (with `error`) when it is missing or damaged.
std::optional<VersionList> read_list(const std::string& path, std::string& error) {
    std::optional<std::string> bytes = engine::read_file(path);
    if (!bytes) {
        error = "cannot be read";
        return std::nullopt;
    }
    return parse_version_list(*bytes, &error);
}

}  // namespace

// Writes to a part file beside the target and renames it over the target, so a reader finds the
// earlier file or the complete new one. On failure the part file is removed and an earlier file at
// `path` stays. Calls for the same path must not overlap, because they would share the part file.
bool write_file_atomic(const std::string& path, std::string_view bytes, std::string& error,
                       bool durable) {
    const fs::path place(path);
    const std::string part = path + ResourceStore::kPartSuffix;
    std::error_code ec;
    // A failure here is not checked, as the open below then fails and reports it.
    fs::create_directories(place.parent_path(), ec);
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write '" + part + "': " + std::strerror(errno);
        return false;
    }
    const char* p = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    // One write may take only part of the bytes: if 4 of 10 are taken, the next round starts 4
    // bytes further with 6 left.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so it is reported as a full disk.
            error = "cannot write '" + part + "': " + std::strerror(n < 0 ? errno : ENOSPC);
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The bytes reach the disk before the rename makes them the file.
    if (ok && durable && ::fsync(fd) != 0) {
        error = "cannot sync '" + part + "': " + std::strerror(errno);
        ok = false;
    }
    // The descriptor is closed after a failed write too, but the first error is the one kept.
    if (::close(fd) != 0 && ok) {
        error = "cannot close '" + part + "': " + std::strerror(errno);
        ok = false;
    }
    if (ok) {
        fs::rename(part, place, ec);
        if (ec) {
            error = "cannot put '" + path + "' in place: " + ec.message();
            ok = false;
        }
    }
    if (!ok) {
        fs::remove(part, ec);
        return false;
    }
    if (durable) sync_folder(place.parent_path());
    return true;
}

int32_t ResourceStore::internal_resource_version() const {
    return active_ ? active_->internal_resource_version : 0;
}

std::string ResourceStore::active_list_path() const {
    return (fs::path(folder_) / kActiveList).string();
}

std::string ResourceStore::pending_list_path() const {
    return (fs::path(folder_) / kPendingList).string();
}

// New content under the same name gets another path, so downloading it does not overwrite the file
// the active list refers to.
std::string ResourceStore::file_path(const VersionFile& file) const {
    return (fs::path(folder_) / "files" / (file.name + "." + hash_hex(file.hash_code))).string();
}

// The length is compared first, which spares reading and hashing a file that is missing or of
// another size.
bool ResourceStore::holds(const VersionFile& file) const {
    const std::string path = file_path(file);
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || static_cast<int64_t>(size) != file.length) return false;
    std::optional<std::string> bytes = engine::read_file(path);
    return bytes && crc32_of(*bytes) == file.hash_code;
}

void ResourceStore::open() {
    active_.reset();
    pending_.reset();
    std::error_code ec;
    std::string error;
    if (fs::exists(active_list_path(), ec)) {
        active_ = read_list(active_list_path(), error);
        if (!active_) {
            engine::log_error("Resources: the version list '" + active_list_path() +
                              "' is damaged (" + error + "); the packaged resources serve");
            // Moved aside, the damaged list is not found by the next open(), and the internal
            // version is 0 until another list is committed.
            fs::rename(active_list_path(), active_list_path() + ".damaged", ec);
        }
    }
    if (fs::exists(pending_list_path(), ec)) {
        pending_ = read_list(pending_list_path(), error);
        if (!pending_) fs::remove(pending_list_path(), ec);
    }
    collect_garbage();
}

bool ResourceStore::load_pending(std::string& error) {
    pending_ = read_list(pending_list_path(), error);
    if (pending_) return true;
    std::error_code ec;
    fs::remove(pending_list_path(), ec);
    return false;
}

void ResourceStore::drop_pending() {
    pending_.reset();
    std::error_code ec;
    fs::remove(pending_list_path(), ec);
}

// Does not check that the listed files are present; the caller must have them in place first.
bool ResourceStore::commit_pending(std::string& error) {
    if (!pending_) {
        error = "there is no pending version list";
        return false;
    }
    std::error_code ec;
    fs::rename(pending_list_path(), active_list_path(), ec);
    if (ec) {
        error = "cannot make the new version list active: " + ec.message();
        return false;
    }
    sync_folder(folder_);
    active_ = std::move(pending_);
    // A moved-from optional still counts as holding a value, so without this reset a second commit
    // would pass the check at the top.
    pending_.reset();
    collect_garbage();
    return true;
}

// Files of the pending list are kept too, so a partly finished update survives a restart. Part
// files go in any case, so no write below "files" may be running during this call.
void ResourceStore::collect_garbage() const {
    std::set<std::string> keep;
    for (const auto* list : {&active_, &pending_})
        if (*list)
            for (const VersionFile& f : (*list)->files)
                keep.insert(fs::path(file_path(f)).string());
    std::error_code ec;
    const fs::path files = fs::path(folder_) / "files";
    for (const auto& name : {kActiveList, kPendingList}) {
        const fs::path part = fs::path(folder_) / (std::string(name) + kPartSuffix);
        fs::remove(part, ec);
    }
    if (!fs::is_directory(files, ec)) return;
    // Paths are collected first and deleted after the walk, so the folder does not change under
    // the iterator.
    std::vector<fs::path> drop;
    for (auto it = fs::recursive_directory_iterator(files, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string path = it->path().string();
        // Paths are compared as text, so file_path() and this walk must build them from the same
        // folder.
        if (ends_with(path, kPartSuffix) || !keep.count(path)) drop.push_back(it->path());
    }
    for (const fs::path& p : drop) fs::remove(p, ec);
}

}  // namespace fw
