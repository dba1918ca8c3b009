#pragma once
// Makes a folder's entries durable: after a file was renamed into `folder`, the rename
// reaches the disk only once the folder itself is synced. Best effort: a folder that
// cannot be opened is left as it is.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace fw {

inline void sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace fw
