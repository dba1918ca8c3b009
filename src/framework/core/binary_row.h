#pragma once
// The binary row form of data tables (assets ending in ".bytes"). A row is its id and
// fields in order:
//   int    7-bit variable-length: little-endian groups of 7 bits, the high bit set on every
//          byte but the last; at most 5 bytes; negative values take 5 bytes (two's
//          complement of the 32 bits)
//   text   a 7-bit variable-length byte count, then that many UTF-8 bytes
//   float  4 bytes, little-endian IEEE single
//   bool   1 byte, non-zero is true
// A table asset in this form is a sequence of rows, each a 7-bit variable-length byte count
// followed by the row's bytes.
//
// The reader never reads past its bytes: a read that cannot complete sets failed() (and
// gives 0, "" or false); every later read fails too. Row parsers read all their fields and
// then check ok().
#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

class BinaryRowReader {
  public:
    explicit BinaryRowReader(std::string_view bytes) : bytes_(bytes) {}

    int32_t read_7bit_int();
    std::string read_string();
    float read_float();
    bool read_bool();
    // `count` raw bytes (empty and failed when fewer are left).
    std::string_view read_bytes(size_t count);

    bool ok() const { return !failed_; }
    bool failed() const { return failed_; }
    size_t position() const { return pos_; }
    size_t remaining() const { return bytes_.size() - pos_; }
    bool at_end() const { return pos_ >= bytes_.size(); }

  private:
    std::string_view bytes_;
    size_t pos_ = 0;
    bool failed_ = false;
};

// The writer of the same form (tools, tests, the game's content builders).
class BinaryRowWriter {
  public:
    void write_7bit_int(int32_t value);
    void write_string(std::string_view text);
    void write_float(float value);
    void write_bool(bool value);
    const std::string& bytes() const { return bytes_; }
    void clear() { bytes_.clear(); }

  private:
    std::string bytes_;
};

// Appends one row (its length, then its bytes) to a table asset being built.
void append_binary_row(std::string& table_bytes, std::string_view row_bytes);

}  // namespace fw
