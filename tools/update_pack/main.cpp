// make_update ASSETS_DIR INTERNAL_VERSION OUT_DIR: builds an update folder (update_pack.h).
#include <charconv>
#include <cstdio>
#include <string>

#include "update_pack.h"

// Exit codes tell a calling script what went wrong: 2 for bad arguments, before anything is
// written, 1 for a build that failed, with the reason on stderr, and 0 for a finished folder.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "Usage: %s ASSETS_DIR INTERNAL_VERSION OUT_DIR\n"
                     "Builds an update folder for a static web server: version.txt, the\n"
                     "version list and every asset under Android/, named by content.\n",
                     argv[0]);
        return 2;
    }
    const std::string version_text = argv[2];
    int32_t version = 0;
    const auto [end, ec] =
        std::from_chars(version_text.data(), version_text.data() + version_text.size(), version);
    // Both checks are needed: from_chars stops at the first character it can't use and still
    // reports success, so "12a" gives 12 with end on the 'a'. An empty argument or "3000000000"
    // sets ec instead; "-5" passes.
    if (ec != std::errc{} || end != version_text.data() + version_text.size()) {
        std::fprintf(stderr, "INTERNAL_VERSION must be a 32-bit whole number, not '%s'\n", argv[2]);
        return 2;
    }
    const updatepack::BuildResult r = updatepack::build_update_folder(argv[1], version, argv[3]);
    if (!r.ok) {
        std::fprintf(stderr, "make_update: %s\n", r.error.c_str());
        return 1;
    }
    std::printf(
        "Internal resource version %d: %d files, version list %lld bytes (%lld compressed) in "
        "'%s'\n",
        version, r.file_count, static_cast<long long>(r.digest.length),
        static_cast<long long>(r.digest.zip_length), argv[3]);
    return 0;
}
