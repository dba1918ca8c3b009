#pragma once
// Readers for the two forms of a data table row. Each row type lists its fields once and
// reads them through either reader, so the text and the binary form cannot drift apart.
//
// Text form: one line cut into columns by the framework (TAB-separated, quotes trimmed).
// Column 0 and column 2 are notes for designers, column 1 is the id, the fields follow from
// column 3 on; later columns are ignored. Binary form: the id and the fields in order, in
// the framework's binary row encoding; a vector is stored as its text "x,y,z".
//
// A read that fails (missing column, malformed value) returns false and the reader stays
// failed, so a row reads every field and tests ok() once.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/framework.h"

namespace game {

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
    explicit DataRowBinaryReader(fw::BinaryRowReader& reader) : r_(reader) {}
    bool ReadId(int& id) { return Read(id); }
    bool Read(int& out);
    bool Read(float& out);
    bool Read(bool& out);
    bool Read(std::string& out);
    bool Read(glm::ivec3& out);
    bool ok() const { return ok_ && r_.ok(); }

  private:
    fw::BinaryRowReader& r_;
    bool ok_ = true;
};

}  // namespace game
