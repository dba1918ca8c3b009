#pragma once
// A level: its template, payout and star limits. Read-only after the load.
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/framework.h"

namespace game {

class LevelTable : public fw::DataRowBase {
  public:
    int Id() const override { return mId; }  // level number, played in ascending order
    const std::string& PfbName() const { return mPfbName; }  // entity template name
    int MaxBonus() const { return mMaxBonus; }               // coins for three stars
    // (x, y, z): z is the level's hit points; with d = z - hit points left, 3 stars while
    // d < x, 2 while d < y, 1 while d < z, else none.
    const glm::ivec3& StarLimit() const { return mStarLimit; }

    // One text line of the table; false when a column is missing or malformed.
    bool parse_data_row(std::string_view line, const fw::UserData& user_data) override;
    // The binary form: the id and the fields in order.
    bool parse_data_row(fw::BinaryRowReader& reader, const fw::UserData& user_data) override;

  private:
    template <class Reader>
    bool Read(Reader& r);

    int mId = 0;
    std::string mPfbName;
    int mMaxBonus = 0;
    glm::ivec3 mStarLimit{0, 0, 0};
};

}  // namespace game
