// Both data-table fuzz targets feed one input to each of the game's four row types; the first
// byte picks the table, the rest is parsed by the form the target reads.
#pragma once

#include <string>
#include <string_view>

#include "framework/core/data_table.h"
#include "game/data/car_table.h"
#include "game/data/color_table.h"
#include "game/data/level_table.h"
#include "game/data/ui_table.h"

namespace fuzz_tables {

enum class Form { Text, Bytes };

template <class Row>
void parse(Form form, std::string_view text) {
    fw::DataTable<Row> table;
    std::string error;
    if (form == Form::Text) {
        table.parse_text(text, {}, error);
    } else {
        table.parse_bytes(text, {}, error);
    }
    for (const Row* row : table.get_all_rows()) (void)row->Id();
    (void)table.min_id_row();
    (void)table.max_id_row();
}

inline void parse_any(Form form, std::string_view input) {
    if (input.empty()) return;
    const std::string_view text = input.substr(1);
    switch (static_cast<unsigned char>(input[0]) % 4) {
        case 0:
            return parse<game::CarTable>(form, text);
        case 1:
            return parse<game::LevelTable>(form, text);
        case 2:
            return parse<game::ColorTable>(form, text);
        default:
            return parse<game::UITable>(form, text);
    }
}

}  // namespace fuzz_tables
