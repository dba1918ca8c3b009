#pragma once
// Readers for the two forms of a data table row. Each row type lists its fields once and
// reads them through either reader, so the text and the binary form cannot drift apart.
//
// Text form: one line, split at every TAB; each column loses its leading and trailing
// double quotes (nothing else is trimmed). Column 0 and column 2 are notes for designers,
// column 1 is the id, the fields follow from column 3 on; later columns are ignored.
// Binary form: the id and the fields in order; integers as 7-bit variable-length integers,
// texts as a 7-bit byte count and UTF-8 bytes, decimals as 4-byte little-endian floats,
// booleans as one byte (non-zero is true).
//
// A read that fails (missing column, malformed number) returns false and the reader stays
// failed, so a row can read every field and test ok() once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"

namespace game {

// The columns of a text row, quotes trimmed.
std::vector<std::string> SplitDataRowColumns(std::string_view line);

// Decimal integer with an optional "-"; the whole text must be the number.
bool ParseDataInt(std::string_view text, int& out);
// Decimal number with "." as the point.
bool ParseDataFloat(std::string_view text, float& out);
// "True" or "False" in any letter case.
bool ParseDataBool(std::string_view text, bool& out);

class DataRowTextReader {
  public:
    explicit DataRowTextReader(std::string_view line);
    // Column 1; the next field read is column 3.
    bool ReadId(int& id);
    bool Read(int& out);
    bool Read(float& out);
    bool Read(bool& out);
    bool Read(std::string& out);
    // Three integers "x,y,z" (DataTableExtension::ParseVector3Int).
    bool Read(glm::ivec3& out);
    bool ok() const { return ok_; }

  private:
    const std::string* Next();
    std::vector<std::string> columns_;
    size_t next_ = 3;
    bool ok_ = true;
};

class DataRowBinaryReader {
  public:
    DataRowBinaryReader(const uint8_t* bytes, size_t length) : p_(bytes), end_(bytes + length) {}
    bool ReadId(int& id) { return Read(id); }
    bool Read(int& out);  // 7-bit variable-length, at most 5 bytes
    bool Read(float& out);
    bool Read(bool& out);
    bool Read(std::string& out);
    // A vector is stored as its text form "x,y,z".
    bool Read(glm::ivec3& out);
    bool ok() const { return ok_; }

  private:
    bool Fail() { return ok_ = false; }
    const uint8_t* p_;
    const uint8_t* end_;
    bool ok_ = true;
};

// Writers of the binary form, for tools and tests that build ".bytes" tables.
void WriteDataRowBinary(std::vector<uint8_t>& out, int value);
void WriteDataRowBinary(std::vector<uint8_t>& out, float value);
void WriteDataRowBinary(std::vector<uint8_t>& out, bool value);
void WriteDataRowBinary(std::vector<uint8_t>& out, std::string_view value);
// A literal text is a text, not a boolean.
inline void WriteDataRowBinary(std::vector<uint8_t>& out, const char* value) {
    WriteDataRowBinary(out, std::string_view(value));
}
void WriteDataRowBinary(std::vector<uint8_t>& out, const glm::ivec3& value);

}  // namespace game
