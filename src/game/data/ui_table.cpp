/*
 * Fills a UI form row from text or binary data through one template. The order of its reads is the
 * order of the stored fields, so a new field must take the same place in both forms.
 */
#include "game/data/ui_table.h"

#include "game/data/data_row_reader.h"

namespace game {

template <class Reader>
bool UITable::Read(Reader& r) {
    r.ReadId(mId);
    r.Read(mSortOrder);
    r.Read(mUITemplate);
    r.Read(mPauseCoveredUI);
    r.Read(mUIGroup);
    r.Read(mOpenAnimType);
    r.Read(mCloseAnimType);
    r.Read(mEscapeClose);
    return r.ok();
}

bool UITable::parse_data_row(std::string_view text, const fw::UserData&) {
    DataRowTextReader r(text);
    return Read(r);
}

bool UITable::parse_data_row(fw::BinaryRowReader& reader, const fw::UserData&) {
    DataRowBinaryReader r(reader);
    return Read(r);
}

}  // namespace game
