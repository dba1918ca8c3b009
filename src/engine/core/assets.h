#pragma once
// Where the engine reads content by asset name. Asset names follow the game's path
// templates ("Assets/MainGame/DataTable/CarTable.txt"); a file source maps the leading
// "Assets/" onto its root folder.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/file_cache.h"

namespace engine {

class AssetSource {
  public:
    virtual ~AssetSource() = default;
    virtual bool exists(std::string_view asset_name) const = 0;
    virtual std::optional<std::string> read(std::string_view asset_name) const = 0;
    // The file a read would take the asset from now, and that file's identity, found
    // without reading it: whoever keeps what it made of an asset (a parsed model) asks this
    // to know that the asset is unchanged. nullopt when the asset is missing or the source
    // has no files (then readers compare the bytes).
    virtual std::optional<AssetStamp> stamp(std::string_view) const { return std::nullopt; }
};

class FileAssetSource : public AssetSource {
  public:
    // `root` is the folder that stands for "Assets/" (the repository's assets/ folder).
    explicit FileAssetSource(std::string root) : root_(std::move(root)) {}
    const std::string& root() const { return root_; }
    // The file path of an asset name; names without the "Assets/" prefix are taken as
    // relative to the root. Names that climb out of the root ("..") give "".
    std::string path_of(std::string_view asset_name) const;
    bool exists(std::string_view asset_name) const override;
    std::optional<std::string> read(std::string_view asset_name) const override;
    std::optional<AssetStamp> stamp(std::string_view asset_name) const override;

  private:
    std::string root_;
};

// Reads a whole file; nullopt when it cannot.
std::optional<std::string> read_file(const std::string& path);
// Reads the first `max_bytes` of a file (all of a shorter one); nullopt when it cannot.
std::optional<std::string> read_file_prefix(const std::string& path, size_t max_bytes);

}  // namespace engine
