#include "game/data/color_table.h"

#include "game/data/data_row_reader.h"

namespace game {

template <class Reader>
bool ColorTable::Read(Reader& r) {
    r.ReadId(mId);
    r.Read(mColorHex);
    return r.ok();
}

bool ColorTable::ParseDataRow(std::string_view text, const fw::UserData&) {
    DataRowTextReader r(text);
    return Read(r);
}

bool ColorTable::ParseDataRow(const uint8_t* bytes, size_t start, size_t length,
                              const fw::UserData&) {
    DataRowBinaryReader r(bytes + start, length);
    return Read(r);
}

}  // namespace game
