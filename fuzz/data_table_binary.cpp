// The data tables in their binary row form (".bytes" assets), into each of the game's four row
// types. The first byte picks the table.
#include "data_tables.h"
#include "fuzz_support.h"

void fuzz_one(std::string_view input) {
    fuzz_tables::parse_any(fuzz_tables::Form::Bytes, input);
}
