// The update server's version list, and the zlib streams its files travel in. The first
// byte picks which; an inflate takes the expected length from the next four bytes.
#include "framework/runtime/version_list.h"
#include "fuzz_support.h"

void fuzz_one(std::string_view input) {
    if (input.empty()) return;
    const std::string_view rest = input.substr(1);
    if (input[0] % 2 == 0) {
        if (auto list = fw::parse_version_list(rest)) (void)fw::serialize_version_list(*list);
        return;
    }
    if (rest.size() < 4) return;
    int64_t length = 0;
    for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(rest[i]);
    std::string out;
    fw::zlib_inflate_exact(rest.substr(4), length % (1 << 20), out);
}
