/*
 * Fills a level row from a text line or a binary row through one shared field list, whose order
 * must match the columns; a failed read shows in the final ok().
 */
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

bool LevelTable::parse_data_row(std::string_view text, const fw::UserData&) {
    DataRowTextReader r(text);
    return Read(r);
}

bool LevelTable::parse_data_row(fw::BinaryRowReader& reader, const fw::UserData&) {
    DataRowBinaryReader r(reader);
    return Read(r);
}

}  // namespace game
