#pragma once
// One colour of the car palette, as HTML colour text ("#RRGGBB", "#RGB", a name, ...).
// The text is not checked at load time; readers parse it when they use it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/framework.h"

namespace game {

class ColorTable {
  public:
    int Id() const { return mId; }
    const std::string& ColorHex() const { return mColorHex; }

    bool ParseDataRow(std::string_view dataRowString, const fw::UserData& userData);
    bool ParseDataRow(const uint8_t* dataRowBytes, size_t start, size_t length,
                      const fw::UserData& userData);

  private:
    template <class Reader>
    bool Read(Reader& r);

    int mId = 0;
    std::string mColorHex;
};

}  // namespace game
