/*
 * Turns JSON text into a VersionInfo in one pass, passing each expected member through a
 * range-checked reader, so that a caller gets either a complete record or nothing.
 */
#include "game/flow/version_info.h"

#include <limits>

#include "platform/json.h"

namespace game {

namespace {

// False means present but unusable, and then out is left untouched; a member that is null counts
// as present and is refused.
bool ReadMember(const Json& object, const char* name, int32_t& out) {
    auto it = object.find(name);
    if (it == object.end()) return true;  // absent members keep 0
    if (it->is_number_unsigned()) {
        // Read as unsigned: a number past 2^63 taken as int64_t would wrap to a negative
        // value that looks valid (2^64 - 1 read as -1).
        const auto value = it->get<uint64_t>();
        // 2147483647 still fits; 2147483648 is refused rather than wrapped to a negative number,
        // so a hash code must be written as a signed value.
        if (value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
        out = static_cast<int32_t>(value);
        return true;
    }
    // The parser stores non-negative integers as unsigned, so parsed text gets past this check
    // only with negative ones; 3.0 and "3" stop here.
    if (!it->is_number_integer()) return false;
    const auto value = it->get<int64_t>();
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

std::optional<VersionInfo> VersionInfo::Parse(std::string_view utf8) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // check catches.
    const Json json = Json::parse(utf8, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    VersionInfo info;
    if (!ReadMember(json, "InternalResourceVersion", info.InternalResourceVersion) ||
        !ReadMember(json, "VersionListLength", info.VersionListLength) ||
        !ReadMember(json, "VersionListHashCode", info.VersionListHashCode) ||
        !ReadMember(json, "VersionListZipLength", info.VersionListZipLength) ||
        !ReadMember(json, "VersionListZipHashCode", info.VersionListZipHashCode))
        return std::nullopt;
    return info;
}

}  // namespace game
