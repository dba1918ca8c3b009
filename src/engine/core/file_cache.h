#pragma once
// Reading the same files again and again (the models, pictures and templates every level
// shows) costs an open, reads and a close each time. A file is read once and kept while it
// has not changed: its identity from stat (device, inode, size, modification and change
// times in nanoseconds) is compared at each read, so a file replaced while the program runs
// (an updated resource swapped in by a rename, or rewritten in place) is read again.
//
// The cache is bounded: it holds at most `budget` bytes, the files read least recently
// going first, and files larger than a quarter of the budget are read but never kept.
// Thread-safe.
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace engine {

// What tells one version of a file from another without reading it.
struct FileIdentity {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modified_ns = 0, changed_ns = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file at `path`; nullopt when there is none (missing, a folder).
std::optional<FileIdentity> file_identity(const std::string& path);

// The file an asset is read from and its identity there (AssetSource::stamp).
struct AssetStamp {
    std::string path;
    FileIdentity identity;
    bool operator==(const AssetStamp&) const = default;
};

class FileCache {
  public:
    static constexpr size_t kDefaultBudget = 1u << 20;
    explicit FileCache(size_t budget = kDefaultBudget) : budget_(budget) {}

    // The bytes of the regular file at `path`, from memory while its identity is the one they
    // were read with; nullopt when it is missing or cannot be read.
    std::optional<std::string> read(const std::string& path);

    size_t bytes_held() const;
    size_t files_held() const;
    // Reads that went to the disk (tests and benchmarks).
    uint64_t disk_reads() const;
    void clear();

  private:
    struct Entry {
        FileIdentity identity;
        std::string bytes;
        std::list<std::string>::iterator use;  // place in `uses_`
    };
    void forget(std::map<std::string, Entry, std::less<>>::iterator it);

    const size_t budget_;
    mutable std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::list<std::string> uses_;  // paths, the one read last first
    size_t held_ = 0;
    uint64_t disk_reads_ = 0;
};

}  // namespace engine
