// libFuzzer's entry points for every target. The log goes to a sink that drops it: parsers
// log each bad input, and printing them would slow the run down (the lines are still
// formatted, as in the game).
#include <cstddef>
#include <cstdint>

#include "engine/core/log.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::add_log_sink([](engine::LogLevel, std::string_view) {});
    engine::set_log_threshold(engine::LogLevel::Debug);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_one({reinterpret_cast<const char*>(data), size});
    return 0;
}
