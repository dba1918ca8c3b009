#pragma once
// Files changing under a running program, as updated resources arrive: a folder as the
// world's asset source that counts its reads, and a whole new file renamed over an old one.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/assets.h"

namespace testsupport {

struct CountedFileAssets : engine::FileAssetSource {
    using FileAssetSource::FileAssetSource;
    mutable int reads = 0;
    std::optional<std::string> read(std::string_view name) const override {
        ++reads;
        return FileAssetSource::read(name);
    }
};

// Writes `bytes` beside `path` and renames them over it: a new file under the old name.
inline void ReplaceFile(const std::string& path, const std::string& bytes) {
    const std::string side = path + ".new";
    std::ofstream(side, std::ios::binary | std::ios::trunc) << bytes;
    std::filesystem::rename(side, path);
}

}  // namespace testsupport
