#include "game/data/data_row_reader.h"

#include <charconv>
#include <cstring>

#include "game/data/data_table_extension.h"

namespace game {

std::vector<std::string> SplitDataRowColumns(std::string_view line) {
    std::vector<std::string> columns;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        std::string_view col =
            line.substr(start, tab == std::string_view::npos ? tab : tab - start);
        while (!col.empty() && col.front() == '"') col.remove_prefix(1);
        while (!col.empty() && col.back() == '"') col.remove_suffix(1);
        columns.emplace_back(col);
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return columns;
}

bool ParseDataInt(std::string_view text, int& out) {
    if (text.empty()) return false;
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = v;
    return true;
}

bool ParseDataFloat(std::string_view text, float& out) {
    if (text.empty()) return false;
    float v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = v;
    return true;
}

bool ParseDataBool(std::string_view text, bool& out) {
    auto same = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
        return true;
    };
    if (same(text, "true"))
        out = true;
    else if (same(text, "false"))
        out = false;
    else
        return false;
    return true;
}

// Text rows --------------------------------------------------------------------------

DataRowTextReader::DataRowTextReader(std::string_view line) : columns_(SplitDataRowColumns(line)) {}

const std::string* DataRowTextReader::Next() {
    if (!ok_ || next_ >= columns_.size()) {
        ok_ = false;
        return nullptr;
    }
    return &columns_[next_++];
}

bool DataRowTextReader::ReadId(int& id) {
    if (!ok_ || columns_.size() < 2 || !ParseDataInt(columns_[1], id)) return ok_ = false;
    next_ = 3;
    return true;
}

bool DataRowTextReader::Read(int& out) {
    const std::string* c = Next();
    return c && (ParseDataInt(*c, out) || (ok_ = false));
}

bool DataRowTextReader::Read(float& out) {
    const std::string* c = Next();
    return c && (ParseDataFloat(*c, out) || (ok_ = false));
}

bool DataRowTextReader::Read(bool& out) {
    const std::string* c = Next();
    return c && (ParseDataBool(*c, out) || (ok_ = false));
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

// Binary rows ------------------------------------------------------------------------

bool DataRowBinaryReader::Read(int& out) {
    uint32_t v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (!ok_ || p_ >= end_) return Fail();
        const uint8_t b = *p_++;
        v |= uint32_t(b & 0x7F) << shift;
        if (!(b & 0x80)) {
            out = static_cast<int>(v);
            return true;
        }
    }
    return Fail();  // more than 5 bytes: not a 32-bit integer
}

bool DataRowBinaryReader::Read(float& out) {
    if (!ok_ || end_ - p_ < 4) return Fail();
    const uint32_t bits =
        uint32_t(p_[0]) | uint32_t(p_[1]) << 8 | uint32_t(p_[2]) << 16 | uint32_t(p_[3]) << 24;
    std::memcpy(&out, &bits, 4);
    p_ += 4;
    return true;
}

bool DataRowBinaryReader::Read(bool& out) {
    if (!ok_ || p_ >= end_) return Fail();
    out = *p_++ != 0;
    return true;
}

bool DataRowBinaryReader::Read(std::string& out) {
    int n = 0;
    if (!Read(n)) return false;
    if (n < 0 || end_ - p_ < n) return Fail();
    out.assign(reinterpret_cast<const char*>(p_), static_cast<size_t>(n));
    p_ += n;
    return true;
}

bool DataRowBinaryReader::Read(glm::ivec3& out) {
    std::string text;
    if (!Read(text)) return false;
    return DataTableExtension::ParseVector3Int(text, out) || Fail();
}

void WriteDataRowBinary(std::vector<uint8_t>& out, int value) {
    uint32_t v = static_cast<uint32_t>(value);
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

void WriteDataRowBinary(std::vector<uint8_t>& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(bits >> (8 * k)));
}

void WriteDataRowBinary(std::vector<uint8_t>& out, bool value) {
    out.push_back(value ? 1 : 0);
}

void WriteDataRowBinary(std::vector<uint8_t>& out, std::string_view value) {
    WriteDataRowBinary(out, static_cast<int>(value.size()));
    out.insert(out.end(), value.begin(), value.end());
}

void WriteDataRowBinary(std::vector<uint8_t>& out, const glm::ivec3& v) {
    WriteDataRowBinary(out,
                       std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z));
}

}  // namespace game
