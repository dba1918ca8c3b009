// The game configuration text ("GameConfig"), and every value read as each type.
#include "framework/core/config.h"
#include "framework/core/text_parse.h"
#include "fuzz_support.h"

void fuzz_one(std::string_view input) {
    std::map<std::string, std::string, std::less<>> values;
    std::string error;
    if (!fw::parse_config_text(input, {}, values, error)) return;
    for (const auto& [name, value] : values) {
        int i = 0;
        float f = 0;
        bool b = false;
        fw::parse_int_text(value, i);
        fw::parse_float_text(value, f);
        fw::parse_bool_text(value, b);
    }
}
