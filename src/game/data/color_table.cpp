/*
 * Reads a palette row through one template for both the text and the binary form, so the id and
 * colour text keep the same order.
 */
#include "game/data/color_table.h"

#include "game/data/data_row_reader.h"

namespace game {

template <class Reader>
bool ColorTable::Read(Reader& r) {
    r.ReadId(mId);
    r.Read(mColorHex);
    return r.ok();
}

bool ColorTable::parse_data_row(std::string_view text, const fw::UserData&) {
    DataRowTextReader r(text);
    return Read(r);
}

bool ColorTable::parse_data_row(fw::BinaryRowReader& reader, const fw::UserData&) {
    DataRowBinaryReader r(reader);
    return Read(r);
}

}  // namespace game
