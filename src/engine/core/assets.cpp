#include "engine/core/assets.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {

std::string FileAssetSource::path_of(std::string_view name) const {
    constexpr std::string_view kPrefix = "Assets/";
    if (name.substr(0, kPrefix.size()) == kPrefix) name.remove_prefix(kPrefix.size());
    const std::filesystem::path rel = std::filesystem::path(std::string(name)).lexically_normal();
    if (rel.empty() || rel.is_absolute() || *rel.begin() == "..") return {};
    return (std::filesystem::path(root_) / rel).string();
}

bool FileAssetSource::exists(std::string_view asset_name) const {
    const std::string p = path_of(asset_name);
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

std::optional<std::string> FileAssetSource::read(std::string_view asset_name) const {
    const std::string p = path_of(asset_name);
    if (p.empty()) return std::nullopt;
    return read_file(p);
}

std::optional<AssetStamp> FileAssetSource::stamp(std::string_view asset_name) const {
    std::string p = path_of(asset_name);
    std::optional<FileIdentity> id = file_identity(p);
    if (!id) return std::nullopt;
    return AssetStamp{std::move(p), *id};
}

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    // One read of the size the file has: scenery models and pictures are megabytes, which a
    // stream copy would grow and copy several times over.
    const std::streamoff size = in.tellg();
    if (size > 0 && in.seekg(0)) {
        std::string bytes(static_cast<size_t>(size), '\0');
        if (in.read(bytes.data(), size)) return bytes;
        if (in.bad()) return std::nullopt;
    }
    // Empty, not seekable, or cut while it was read: whatever a read to its end gives.
    in.clear();
    in.seekg(0);
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

std::optional<std::string> read_file_prefix(const std::string& path, size_t max_bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(max_bytes, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(max_bytes));
    if (in.bad()) return std::nullopt;
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

}  // namespace engine
