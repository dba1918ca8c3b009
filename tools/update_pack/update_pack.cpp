/*
 * Turns a folder of assets into compressed, content-named files, a version list describing them
 * and a version.txt describing that list. Data flows one way: the sorted source paths become list
 * entries, the serialized list gives a digest, and the digest gives both the list's file name and
 * the numbers in version.txt. Files are written in the reverse order of how a client follows them,
 * so the order of the steps matters. The first failure ends the build with its reason in the
 * result, and files already written stay on disk.
 */
#include "update_pack.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/core/assets.h"
#include "engine/core/json_value.h"
#include "framework/runtime/resource_store.h"

namespace updatepack {

namespace fs = std::filesystem;

std::string version_info_json(int32_t internal_resource_version,
                              const fw::VersionListDigest& digest) {
    engine::Json j = {{"InternalResourceVersion", internal_resource_version},
                      {"VersionListLength", digest.length},
                      {"VersionListHashCode", digest.hash_code},
                      {"VersionListZipLength", digest.zip_length},
                      {"VersionListZipHashCode", digest.zip_hash_code}};
    return j.dump(2) + "\n";
}

BuildResult build_update_folder(const std::string& assets_dir, int32_t internal_resource_version,
                                const std::string& out_dir) {
    BuildResult r;
    std::error_code ec;
    if (!fs::is_directory(assets_dir, ec)) {
        r.error = "'" + assets_dir + "' is not a folder";
        return r;
    }
    const fs::path android = fs::path(out_dir) / "Android";
    fw::VersionList list;
    list.internal_resource_version = internal_resource_version;
    std::vector<fs::path> sources;
    // A failed step turns the iterator into the end iterator, so a broken walk stops just like a
    // complete one; only the check of ec after the loop tells them apart.
    for (auto it = fs::recursive_directory_iterator(
             assets_dir, fs::directory_options::follow_directory_symlink, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) sources.push_back(it->path());
    if (ec) {
        r.error = "cannot list '" + assets_dir + "': " + ec.message();
        return r;
    }
    // Directory iteration order is unspecified; sorting keeps the order of entries, and with it
    // the list's hash, from varying between runs over the same assets.
    std::sort(sources.begin(), sources.end());
    for (const fs::path& source : sources) {
        fw::VersionFile f;
        // The generic form uses forward slashes on every platform: "assets/ui/a.png" under
        // "assets" becomes "ui/a.png".
        f.name = fs::relative(source, assets_dir).generic_string();
        if (!fw::is_safe_resource_name(f.name)) {
            r.error =
                "'" + f.name + "' is not a name clients accept (letters, digits, '_', '-', '.')";
            return r;
        }
        std::optional<std::string> bytes = engine::read_file(source.string());
        if (!bytes) {
            r.error = "cannot read '" + source.string() + "'";
            return r;
        }
        const std::string zipped = fw::zlib_compress(*bytes);
        f.length = static_cast<int64_t>(bytes->size());
        f.hash_code = fw::crc32_of(*bytes);
        f.zip_length = static_cast<int64_t>(zipped.size());
        f.zip_hash_code = fw::crc32_of(zipped);
        // Both sizes are checked because zlib's header and checksum can make small or
        // incompressible data larger than its source.
        if (f.length > fw::kMaxResourceFileLength || f.zip_length > fw::kMaxResourceFileLength) {
            r.error = "'" + f.name + "' is larger than clients accept";
            return r;
        }
        // The false skips the sync for each asset; on failure the call has filled r.error, and
        // r.ok is still false.
        if (!fw::write_file_atomic((android / fw::resource_file_name(f)).string(), zipped, r.error,
                                   false))
            return r;
        list.files.push_back(std::move(f));
    }
    const std::string plain = fw::serialize_version_list(list);
    const std::string zipped = fw::zlib_compress(plain);
    std::string why;
    // Reads the list back before any file that refers to it is written.
    if (!fw::parse_version_list(plain, &why)) {
        r.error = "the list does not check: " + why;
        return r;
    }
    r.digest = fw::digest_version_list(plain, zipped);
    // Both copies are named by the plain text's hash, the .z one too. The || chain stops at the
    // first failure, so version.txt is not replaced unless both copies were written.
    const std::string list_name = fw::version_list_file_name(r.digest.hash_code);
    // The list and version.txt last, and synced: a client that sees them finds the files.
    if (!fw::write_file_atomic((android / list_name).string(), plain, r.error) ||
        !fw::write_file_atomic((android / (list_name + ".z")).string(), zipped, r.error) ||
        !fw::write_file_atomic((fs::path(out_dir) / "version.txt").string(),
                               version_info_json(internal_resource_version, r.digest), r.error))
        return r;
    r.file_count = static_cast<int>(list.files.size());
    r.ok = true;
    return r;
}

}  // namespace updatepack
