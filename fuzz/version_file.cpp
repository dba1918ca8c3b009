// The update server's "version.txt". A parsed file must hold what its text says: every
// member the parse accepts is read back from the JSON and compared.
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "game/flow/version_info.h"

void fuzz_one(std::string_view input) {
    const std::optional<game::VersionInfo> info = game::VersionInfo::Parse(input);
    if (!info) return;
    const nlohmann::json json = nlohmann::json::parse(input, nullptr, false);
    auto same = [&](const char* name, int32_t value) {
        auto it = json.find(name);
        const long double expected = it == json.end() ? 0.0L : it->get<long double>();
        if (expected != static_cast<long double>(value)) std::abort();
    };
    same("InternalResourceVersion", info->InternalResourceVersion);
    same("VersionListLength", info->VersionListLength);
    same("VersionListHashCode", info->VersionListHashCode);
    same("VersionListZipLength", info->VersionListZipLength);
    same("VersionListZipHashCode", info->VersionListZipHashCode);
}
