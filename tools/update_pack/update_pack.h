#pragma once
// The publisher's side of updatable resources: builds an update folder that any static web
// server can serve, from an assets folder and an internal resource version:
//
//   version.txt                          the VersionInfo of the new version (JSON)
//   Android/VersionList.<hash>.json      the version list
//   Android/VersionList.<hash>.json.z    the same, zlib-compressed (what clients fetch)
//   Android/<Name>.<hash>.z              every asset, zlib-compressed
//
// Files are named by their content, so a new version can be built into the folder of the
// old one: clients mid-way through the old version still find its files, and version.txt,
// written last, switches them over.
#include <cstdint>
#include <string>

#include "framework/runtime/version_list.h"

namespace updatepack {

struct BuildResult {
    bool ok = false;
    std::string error;
    int file_count = 0;
    fw::VersionListDigest digest;
};

// Every regular file below `assets_dir` (names as the game asks for them, without
// "Assets/") goes into the list. A name a client would refuse fails the build.
BuildResult build_update_folder(const std::string& assets_dir, int32_t internal_resource_version,
                                const std::string& out_dir);

// The "version.txt" text for a version and its list's digest.
std::string version_info_json(int32_t internal_resource_version,
                              const fw::VersionListDigest& digest);

}  // namespace updatepack
