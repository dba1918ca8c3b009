#pragma once
// The registry of UI forms: one row per form id (the UIViews values), with its template,
// group, drawing order and defaults for animations and the back key. Read-only after load.
#include <string>
#include <string_view>

#include "platform/framework.h"

namespace game {

class UITable : public fw::DataRowBase {
  public:
    int Id() const override { return mId; }
    int SortOrder() const { return mSortOrder; }                   // default canvas sorting order
    const std::string& UITemplate() const { return mUITemplate; }  // UI template name
    bool PauseCoveredUI() const { return mPauseCoveredUI; }        // opening pauses covered forms
    const std::string& UIGroup() const { return mUIGroup; }        // "UIForm", "Dialog" or "Tips"
    int OpenAnimType() const { return mOpenAnimType; }             // 1 = fade in
    int CloseAnimType() const { return mCloseAnimType; }           // 1 = fade out
    bool EscapeClose() const { return mEscapeClose; }              // back key closes it

    // One text line of the table; false when a column is missing or malformed.
    bool parse_data_row(std::string_view line, const fw::UserData& user_data) override;
    // The binary form: the id and the fields in order.
    bool parse_data_row(fw::BinaryRowReader& reader, const fw::UserData& user_data) override;

  private:
    template <class Reader>
    bool Read(Reader& r);

    int mId = 0;
    int mSortOrder = 0;
    std::string mUITemplate;
    bool mPauseCoveredUI = false;
    std::string mUIGroup;
    int mOpenAnimType = 0, mCloseAnimType = 0;
    bool mEscapeClose = false;
};

}  // namespace game
