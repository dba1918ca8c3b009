#pragma once
// VersionInfo: the update server's "version.txt", which CheckResourceProcedure reads before
// it asks the resource manager for a newer version list. Kept apart from the procedure so
// that the parser can be tested and fuzzed on its own.
#include <cstdint>
#include <optional>
#include <string_view>

namespace game {

// The content of "version.txt": a JSON object; absent members keep 0.
struct VersionInfo {
    int32_t InternalResourceVersion = 0;
    int32_t VersionListLength = 0;
    int32_t VersionListHashCode = 0;
    int32_t VersionListZipLength = 0;
    int32_t VersionListZipHashCode = 0;

    // Nothing for text that is not a JSON object or holds a member that is not a 32-bit
    // integer.
    static std::optional<VersionInfo> Parse(std::string_view utf8);
};

}  // namespace game
