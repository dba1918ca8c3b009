/*
 * Hands out the fields of a table row as typed values, one per call. The text reader splits its
 * line once and moves along the columns, while the binary reader takes each value from the stream.
 * A text failure sticks, so a caller can check once after its last read.
 */
#include "game/data/data_row_reader.h"

#include "game/data/data_table_extension.h"

namespace game {

DataRowTextReader::DataRowTextReader(std::string_view line) : columns_(fw::split_data_row(line)) {}

const std::string* DataRowTextReader::Next() {
    if (!ok_ || next_ >= columns_.size()) {
        ok_ = false;
        return nullptr;
    }
    return &columns_[next_++];
}

bool DataRowTextReader::ReadId(int& id) {
    if (!ok_ || columns_.size() < 2 || !fw::parse_row_int(columns_[1], id)) return ok_ = false;
    // The id is in column 1 and the fields start at column 3, so this call has to come before the
    // Read calls.
    next_ = 3;
    return true;
}

bool DataRowTextReader::Read(int& out) {
    const std::string* c = Next();
    // The assignment records a malformed column and also yields the false result.
    return c && (fw::parse_row_int(*c, out) || (ok_ = false));
}

bool DataRowTextReader::Read(float& out) {
    const std::string* c = Next();
    return c && (fw::parse_row_float(*c, out) || (ok_ = false));
}

bool DataRowTextReader::Read(bool& out) {
    const std::string* c = Next();
    return c && (fw::parse_row_bool(*c, out) || (ok_ = false));
}

bool DataRowTextReader::Read(std::string& out) {
    const std::string* c = Next();
    if (!c) return false;
    out = *c;
    return true;
}

bool DataRowTextReader::Read(glm::ivec3& out) {
    const std::string* c = Next();
    return c && (DataTableExtension::ParseVector3Int(*c, out) || (ok_ = false));
}

bool DataRowBinaryReader::Read(int& out) {
    out = r_.read_7bit_int();
    return ok();
}

bool DataRowBinaryReader::Read(float& out) {
    out = r_.read_float();
    return ok();
}

bool DataRowBinaryReader::Read(bool& out) {
    out = r_.read_bool();
    return ok();
}

bool DataRowBinaryReader::Read(std::string& out) {
    out = r_.read_string();
    return ok();
}

bool DataRowBinaryReader::Read(glm::ivec3& out) {
    // The vector is stored as text in the binary form too, so both readers share one parser.
    const std::string text = r_.read_string();
    if (!r_.ok()) return false;
    return DataTableExtension::ParseVector3Int(text, out) || (ok_ = false);
}

}  // namespace game
