/*
 * Parses, writes and searches version lists, and provides the checksums, compression and file
 * names that go with them. Parsing is all or nothing: sizes, names and number ranges are checked
 * entry by entry, then the files are sorted and duplicates refused. That sort is what the binary
 * search in find relies on. Serializing sorts as well, so a list can be filled in any order before
 * it is written.
 */
#include "framework/runtime/version_list.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "engine/core/json_value.h"

namespace fw {

namespace {

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// An integer member in [lo, hi]; `error` names it otherwise.
template <class T>
bool read_int(const engine::Json& object, const char* key, int64_t lo, int64_t hi, T& out,
              std::string& error) {
    // The range is tested on the 64-bit value before it is narrowed to T. A hash written as
    // unsigned 4294967295 is therefore refused as out of range instead of silently becoming -1.
    // `out` is written only on success.
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) {
        error = std::string("\"") + key + "\" must be an integer";
        return false;
    }
    const int64_t v = it->get<int64_t>();
    if (v < lo || v > hi) {
        error = std::string("\"") + key + "\" is out of range (" + std::to_string(v) + ")";
        return false;
    }
    out = static_cast<T>(v);
    return true;
}

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

}  // namespace

// Needs `files` sorted by name. lower_bound gives the first name not less than the one sought, so
// the equality test is what tells a hit from a neighbour. The pointer refers into `files` and is
// invalid once that vector changes.
const VersionFile* VersionList::find(std::string_view name) const {
    auto it = std::lower_bound(files.begin(), files.end(), name,
                               [](const VersionFile& f, std::string_view n) { return f.name < n; });
    return it != files.end() && it->name == name ? &*it : nullptr;
}

int32_t crc32_of(std::string_view bytes) {
    // This call returns zlib's starting value, so empty input skips the loop and hashes to 0.
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt; feed large buffers in pieces.
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        // Pieces of at most 1 GiB fit uInt. Passing the running value back in gives the same CRC
        // as a single call would: 3 GiB takes three rounds.
        const uInt n = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(p), n);
        p += n;
        left -= n;
    }
    // uLong may be 64 bits wide, so the value is cut to 32 bits first and then reinterpreted as
    // signed: ffffffff becomes -1.
    return static_cast<int32_t>(static_cast<uint32_t>(crc));
}

std::string hash_hex(int32_t hash_code) {
    // Eight digits and the terminator. The unsigned cast makes -1 print as "ffffffff", and the
    // padding makes 1 print as "00000001".
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<uint32_t>(hash_code));
    return text;
}

std::string zlib_compress(std::string_view bytes) {
    // compressBound is the worst case, so the buffer is large enough for any input. compress2 then
    // overwrites `size` with the length really used, and the string is cut to it. An empty return
    // means failure, because even empty input compresses to a non-empty stream.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

bool zlib_inflate_exact(std::string_view zipped, int64_t expected_length, std::string& out) {
    // Checked before the allocation, so a bad length from a list cannot ask for a huge buffer.
    if (expected_length < 0 || expected_length > kMaxResourceFileLength) return false;
    // One spare byte: a stream that would inflate to more than expected fails to fit.
    out.assign(static_cast<size_t>(expected_length) + 1, '\0');
    uLongf size = static_cast<uLongf>(out.size());
    uLong used = static_cast<uLong>(zipped.size());
    const int rc = uncompress2(reinterpret_cast<Bytef*>(out.data()), &size,
                               reinterpret_cast<const Bytef*>(zipped.data()), &used);
    // Each test catches a different mismatch. With 10 bytes expected the buffer holds 11: a
    // 12-byte stream makes zlib fail, an 11-byte or 9-byte one fails the size test, and bytes left
    // over after the stream fail the `used` test.
    if (rc != Z_OK || size != static_cast<uLongf>(expected_length) || used != zipped.size()) {
        out.clear();
        return false;
    }
    out.resize(size);
    return true;
}

bool is_safe_resource_name(std::string_view name) {
    if (name.empty() || name.size() > 240) return false;
    int parts = 0;
    size_t start = 0;
    // The `<=` gives a trailing slash one more round: for "a/" the second part starts at 2, is
    // empty and is refused. For "a" the start moves to 2, past the size of 1, and the loop ends.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        // An empty part also covers a leading slash, so absolute paths are refused, and the dot
        // test covers "." and "..", so a name cannot climb out of its folder.
        if (part.empty() || part.front() == '.' || ++parts > 16) return false;
        if (!std::all_of(part.begin(), part.end(), is_name_char)) return false;
        start = end + 1;
    }
    return true;
}

std::string serialize_version_list(const VersionList& list) {
    // Sorts a copy because the caller's list is const. With unique names, the order in which files
    // were added does not change the bytes or their hash.
    std::vector<VersionFile> files = list.files;
    std::sort(files.begin(), files.end(),
              [](const VersionFile& a, const VersionFile& b) { return a.name < b.name; });
    engine::Json out = engine::Json::object();
    out["InternalResourceVersion"] = list.internal_resource_version;
    engine::Json array = engine::Json::array();
    for (const VersionFile& f : files)
        array.push_back({{"Name", f.name},
                         {"Length", f.length},
                         {"HashCode", f.hash_code},
                         {"ZipLength", f.zip_length},
                         {"ZipHashCode", f.zip_hash_code}});
    out["Files"] = std::move(array);
    return out.dump() + "\n";
}

std::optional<VersionList> parse_version_list(std::string_view bytes, std::string* error) {
    std::string why;
    auto fail = [&](std::string text) -> std::optional<VersionList> {
        if (error) *error = std::move(text);
        return std::nullopt;
    };
    // Tested before parsing, so an oversized list costs no parsing work or memory.
    if (static_cast<int64_t>(bytes.size()) > kMaxVersionListLength)
        return fail("the version list is larger than its cap");
    // The last argument turns exceptions off; malformed text comes back as a discarded value,
    // tested next.
    const engine::Json json = engine::Json::parse(bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return fail("the version list is not JSON");
    VersionList list;
    if (!read_int(json, "InternalResourceVersion", kInt32Min, kInt32Max,
                  list.internal_resource_version, why))
        return fail(why);
    auto files = json.find("Files");
    if (files == json.end() || !files->is_array()) return fail("\"Files\" must be an array");
    if (files->size() > kMaxResourceFileCount) return fail("the list names too many files");
    int64_t total = 0;
    for (const engine::Json& f : *files) {
        if (!f.is_object()) return fail("a file entry is not an object");
        VersionFile v;
        auto name = f.find("Name");
        if (name == f.end() || !name->is_string()) return fail("a file has no \"Name\"");
        v.name = name->get<std::string>();
        if (!is_safe_resource_name(v.name))
            return fail("the file name '" + v.name + "' is refused: it is not a plain path");
        // Length may be 0 for an empty file, but ZipLength starts at 1 because a zlib stream is
        // never empty.
        if (!read_int(f, "Length", 0, kMaxResourceFileLength, v.length, why) ||
            !read_int(f, "HashCode", kInt32Min, kInt32Max, v.hash_code, why) ||
            !read_int(f, "ZipLength", 1, kMaxResourceFileLength, v.zip_length, why) ||
            !read_int(f, "ZipHashCode", kInt32Min, kInt32Max, v.zip_hash_code, why))
            return fail("'" + v.name + "': " + why);
        // Plain and zipped bytes both count. Eight files of 32 MiB in both forms reach exactly 512
        // MiB and pass; a ninth is refused. One entry adds at most 64 MiB before the test, so the
        // sum cannot overflow.
        total += v.length + v.zip_length;
        if (total > kMaxResourceTotalLength) return fail("the files are larger than their cap");
        list.files.push_back(std::move(v));
    }
    std::sort(list.files.begin(), list.files.end(),
              [](const VersionFile& a, const VersionFile& b) { return a.name < b.name; });
    // Sorting has put equal names side by side, so comparing neighbours finds every duplicate.
    for (size_t i = 1; i < list.files.size(); ++i)
        if (list.files[i].name == list.files[i - 1].name)
            return fail("the file name '" + list.files[i].name + "' appears twice");
    return list;
}

std::string version_list_file_name(int32_t hash_code) {
    return "VersionList." + hash_hex(hash_code) + ".json";
}

// Uses the hash of the plain content although the file holds compressed bytes: "a.txt" with hash
// 255 becomes "a.txt.000000ff.z".
std::string resource_file_name(const VersionFile& file) {
    return file.name + "." + hash_hex(file.hash_code) + ".z";
}

// The values are matched to the members by position, so this order must follow the declaration of
// VersionListDigest.
VersionListDigest digest_version_list(std::string_view plain, std::string_view zipped) {
    return {static_cast<int64_t>(plain.size()), crc32_of(plain),
            static_cast<int64_t>(zipped.size()), crc32_of(zipped)};
}

}  // namespace fw
