/*
 * Serves file contents from memory as long as a fresh stat matches the identity stored with them,
 * and otherwise reads the disk. The map finds an entry by path, while the list orders the same
 * paths by use for eviction; both change together under one mutex, along with the byte total. The
 * stat and the disk read run outside that mutex, so a slow file does not block other threads.
 */
#include "engine/core/file_cache.h"

#include <sys/stat.h>

#include "engine/core/assets.h"

namespace engine {

std::optional<FileIdentity> file_identity(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    auto ns = [](const timespec& t) {
        return static_cast<int64_t>(t.tv_sec) * 1000000000 + static_cast<int64_t>(t.tv_nsec);
    };
    // The change time also reveals a rewrite whose modification time was set back afterwards.
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                        static_cast<uint64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

std::optional<std::string> FileCache::read(const std::string& path) {
    const std::optional<FileIdentity> before = file_identity(path);
    if (!before) return std::nullopt;
    {
        std::lock_guard lock(mutex_);
        if (auto it = entries_.find(path); it != entries_.end()) {
            if (it->second.identity == *before) {
                // Splicing moves the list node without invalidating the iterator stored in the
                // entry.
                uses_.splice(uses_.begin(), uses_, it->second.use);
                return it->second.bytes;
            }
            forget(it);  // replaced or rewritten since it was kept
        }
        // Counted before the attempt, so a read that then fails is included.
        ++disk_reads_;
    }
    std::optional<std::string> bytes = read_file(path);
    // Bytes of a file that changed while it was read may be of neither version: not kept.
    if (!bytes || bytes->size() > budget_ / 4 || file_identity(path) != before) return bytes;
    std::lock_guard lock(mutex_);
    if (auto it = entries_.find(path); it != entries_.end()) forget(it);  // another thread's
    while (held_ + bytes->size() > budget_ && !uses_.empty()) forget(entries_.find(uses_.back()));
    uses_.push_front(path);
    held_ += bytes->size();
    entries_[path] = {*before, *bytes, uses_.begin()};
    return bytes;
}

// Call with the mutex held. The list node goes first, because its iterator lives in the entry.
void FileCache::forget(std::map<std::string, Entry, std::less<>>::iterator it) {
    held_ -= it->second.bytes.size();
    uses_.erase(it->second.use);
    entries_.erase(it);
}

size_t FileCache::bytes_held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

size_t FileCache::files_held() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

uint64_t FileCache::disk_reads() const {
    std::lock_guard lock(mutex_);
    return disk_reads_;
}

void FileCache::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    uses_.clear();
    held_ = 0;
}

}  // namespace engine
