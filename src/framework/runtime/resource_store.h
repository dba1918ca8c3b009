#pragma once
// The read-write folder of updatable resources, in the user data folder:
//
//   VersionList.json          the active list: the complete set the game reads
//   VersionList.pending.json  a newer list whose files are still arriving
//   files/<Name>.<hash>       every downloaded file, named by its content's CRC32
//   *.part                    a file being written (removed when the store opens)
//
// Files are stored by content, so a new version never overwrites a file the active list
// names; the active list is replaced last, in one rename. An update cut off at any moment
// therefore leaves the old complete set (plus files the pending list can reuse) or the
// new complete set. Opening the store removes part files and files neither list names.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/runtime/version_list.h"

namespace fw {

// Writes `bytes` to `path` as "<path>.part", syncs it to disk and renames it over `path`
// (then syncs the folder), so `path` holds the old or the whole new bytes, never a part.
// Creates missing folders. False with `error` when any step fails (the part file removed).
// Without `durable` the syncs are left out (a publisher's folder, not a device's store).
bool write_file_atomic(const std::string& path, std::string_view bytes, std::string& error,
                       bool durable = true);

class ResourceStore {
  public:
    static constexpr const char* kActiveList = "VersionList.json";
    static constexpr const char* kPendingList = "VersionList.pending.json";
    static constexpr const char* kPartSuffix = ".part";

    explicit ResourceStore(std::string folder) : folder_(std::move(folder)) {}

    const std::string& folder() const { return folder_; }
    // Reads both lists and tidies the folder (see above). A damaged active list is logged
    // and set aside as "VersionList.json.damaged": the packaged resources serve instead.
    void open();

    const std::optional<VersionList>& active() const { return active_; }
    const std::optional<VersionList>& pending() const { return pending_; }
    // The active list's internal resource version; 0 without one.
    int32_t internal_resource_version() const;

    std::string active_list_path() const;
    std::string pending_list_path() const;
    // Where the content of `file` lives in the store.
    std::string file_path(const VersionFile& file) const;
    // True when the store holds that content (length and CRC32 checked).
    bool holds(const VersionFile& file) const;

    // Takes the pending list file (already written and checked against its digest) as the
    // pending list; false with `error` (and the file removed) when it does not parse.
    bool load_pending(std::string& error);
    // Makes the pending list the active one (one rename), then removes files no list names.
    bool commit_pending(std::string& error);
    void drop_pending();

  private:
    void collect_garbage() const;

    std::string folder_;
    std::optional<VersionList> active_;
    std::optional<VersionList> pending_;
};

}  // namespace fw
