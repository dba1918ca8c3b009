#include "game/data/level_table.h"

#include "game/data/data_row_reader.h"

namespace game {

template <class Reader>
bool LevelTable::Read(Reader& r) {
    r.ReadId(mId);
    r.Read(mPfbName);
    r.Read(mMaxBonus);
    r.Read(mStarLimit);
    return r.ok();
}

bool LevelTable::ParseDataRow(std::string_view text, const fw::UserData&) {
    DataRowTextReader r(text);
    return Read(r);
}

bool LevelTable::ParseDataRow(const uint8_t* bytes, size_t start, size_t length,
                              const fw::UserData&) {
    DataRowBinaryReader r(bytes + start, length);
    return Read(r);
}

}  // namespace game
