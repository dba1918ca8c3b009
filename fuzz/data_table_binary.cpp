// The data tables in their binary row form (".bytes" assets), into each of the game's four row
// types. The first byte picks the table.
#include "framework/core/data_table.h"
#include "fuzz_support.h"
#include "game/data/car_table.h"
#include "game/data/color_table.h"
#include "game/data/level_table.h"
#include "game/data/ui_table.h"

namespace {

template <class Row>
void parse(std::string_view text) {
    fw::DataTable<Row> table;
    std::string error;
    table.parse_bytes(text, {}, error);
    for (const Row* row : table.get_all_rows()) (void)row->Id();
    (void)table.min_id_row();
    (void)table.max_id_row();
}

}  // namespace

void fuzz_one(std::string_view input) {
    if (input.empty()) return;
    const std::string_view text = input.substr(1);
    switch (static_cast<unsigned char>(input[0]) % 4) {
        case 0:
            return parse<game::CarTable>(text);
        case 1:
            return parse<game::LevelTable>(text);
        case 2:
            return parse<game::ColorTable>(text);
        default:
            return parse<game::UITable>(text);
    }
}
