#pragma once
// The version list of updatable resources: which file of which content makes up one
// internal resource version. The format is ours and documented in docs/UPDATES.md.
//
// A list is a JSON object {"InternalResourceVersion": N, "Files": [{"Name", "Length",
// "HashCode", "ZipLength", "ZipHashCode"}, ...]}, files sorted by name. Hashes are zlib's
// CRC32 stored as 32-bit signed integers: they guard against damage and cut-off transfers,
// not against forgery (https carries the trust). Each file travels zlib-compressed; the
// "Zip" members describe those bytes.
//
// Everything in a list comes from a server and is data: names are checked to stay inside
// the resource folder and sizes against the caps below before anything is written.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// Caps on what a server may ask of the device.
inline constexpr int64_t kMaxResourceFileLength = 32 << 20;    // one file, plain or zipped
inline constexpr int64_t kMaxResourceTotalLength = 512 << 20;  // all files of a list
inline constexpr int64_t kMaxVersionListLength = 8 << 20;      // the list itself
inline constexpr size_t kMaxResourceFileCount = 65536;

struct VersionFile {
    std::string name;  // relative path below the resources, "MainGame/DataTable/X.txt"
    int64_t length = 0;
    int32_t hash_code = 0;
    int64_t zip_length = 0;
    int32_t zip_hash_code = 0;
    bool operator==(const VersionFile&) const = default;
    bool same_content(const VersionFile& o) const {
        return length == o.length && hash_code == o.hash_code;
    }
};

struct VersionList {
    int32_t internal_resource_version = 0;
    std::vector<VersionFile> files;  // sorted by name, names unique
    const VersionFile* find(std::string_view name) const;
};

// Length and hash of a list file in its plain and its compressed form (what "version.txt"
// names so that a client can check the list it downloads).
struct VersionListDigest {
    int64_t length = 0;
    int32_t hash_code = 0;
    int64_t zip_length = 0;
    int32_t zip_hash_code = 0;
};

// zlib's CRC32 of `bytes` as a signed 32-bit value.
int32_t crc32_of(std::string_view bytes);
// The 8 lowercase hex digits of a hash (as unsigned), used in file names.
std::string hash_hex(int32_t hash_code);

// zlib format (deflate, best compression).
std::string zlib_compress(std::string_view bytes);
// Inflates `zipped`, which must hold exactly one zlib stream of exactly `expected_length`
// bytes; false otherwise (damaged, longer or shorter).
bool zlib_inflate_exact(std::string_view zipped, int64_t expected_length, std::string& out);

// A name a server may use: relative, parts of letters, digits, '_', '-' and '.', none
// empty, none starting with '.', at most 16 parts and 240 characters.
bool is_safe_resource_name(std::string_view name);

// The list file's bytes (compact JSON, files sorted by name, ending with a newline).
std::string serialize_version_list(const VersionList& list);
// Parses and checks a list: every name safe and unique, lengths within the caps. nullopt
// with `error` set otherwise.
std::optional<VersionList> parse_version_list(std::string_view bytes, std::string* error = nullptr);

// Names on the update server, below its prefix: the list as "VersionList.<hash>.json"
// (plain) and "VersionList.<hash>.json.z" (compressed), both named by the plain list's
// hash; each file as "<Name>.<hash>.z". Content-named files let a server publish a new
// version beside the old one and keep caches from serving stale bytes.
std::string version_list_file_name(int32_t hash_code);
std::string resource_file_name(const VersionFile& file);

// The digest of a list file's plain bytes and of its compressed bytes.
VersionListDigest digest_version_list(std::string_view plain, std::string_view zipped);

}  // namespace fw
