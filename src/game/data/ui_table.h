#pragma once
// The registry of UI forms: one row per form id (the UIViews values), with its template,
// group, drawing order and defaults for animations and the back key. Read-only after load.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/framework.h"

namespace game {

class UITable {
  public:
    int Id() const { return mId; }
    int SortOrder() const { return mSortOrder; }                   // default canvas sorting order
    const std::string& UITemplate() const { return mUITemplate; }  // UI template name
    bool PauseCoveredUI() const { return mPauseCoveredUI; }        // opening pauses covered forms
    const std::string& UIGroup() const { return mUIGroup; }        // "UIForm", "Dialog" or "Tips"
    int OpenAnimType() const { return mOpenAnimType; }             // 1 = fade in
    int CloseAnimType() const { return mCloseAnimType; }           // 1 = fade out
    bool EscapeClose() const { return mEscapeClose; }              // back key closes it

    bool ParseDataRow(std::string_view dataRowString, const fw::UserData& userData);
    bool ParseDataRow(const uint8_t* dataRowBytes, size_t start, size_t length,
                      const fw::UserData& userData);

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
