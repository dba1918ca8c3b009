#pragma once
// One colour of the car palette, as HTML colour text ("#RRGGBB", "#RGB", a name, ...).
// The text is not checked at load time; readers parse it when they use it.
#include <string>
#include <string_view>

#include "platform/framework.h"

namespace game {

class ColorTable : public fw::DataRowBase {
  public:
    int Id() const override { return mId; }
    const std::string& ColorHex() const { return mColorHex; }

    // One text line of the table; false when a column is missing or malformed.
    bool parse_data_row(std::string_view line, const fw::UserData& user_data) override;
    // The binary form: the id and the fields in order.
    bool parse_data_row(fw::BinaryRowReader& reader, const fw::UserData& user_data) override;

  private:
    template <class Reader>
    bool Read(Reader& r);

    int mId = 0;
    std::string mColorHex;
};

}  // namespace game
