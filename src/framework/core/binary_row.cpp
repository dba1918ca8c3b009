/*
 * Reads and writes table rows as a plain byte stream, with the 7-bit integer also serving as the
 * length prefix of texts and rows. The reader moves forward over a view it doesn't own, so the
 * viewed bytes must outlive it. One sticky failure flag, shared by all reads, lets a caller check
 * once at the end. Fields must be read in the order they were written, since nothing in the bytes
 * marks their type.
 */
#include "framework/core/binary_row.h"

#include <cstring>

namespace fw {

namespace {
constexpr int kMaxVarIntBytes = 5;  // 32 bits in groups of 7
}

// Each byte adds 7 bits, lowest group first: 0xAC 0x02 gives 44 + (2 << 7) = 300. Running out of
// bytes, or a fifth byte with high bits set, leaves the loop and fails.
int32_t BinaryRowReader::read_7bit_int() {
    if (failed_) return 0;
    uint32_t value = 0;
    for (int i = 0; i < kMaxVarIntBytes; ++i) {
        if (pos_ >= bytes_.size()) break;
        const auto byte = static_cast<uint8_t>(bytes_[pos_++]);
        // The fifth byte holds only the top 4 bits; anything above is a broken number.
        if (i == kMaxVarIntBytes - 1 && (byte & 0xF0) != 0) break;
        value |= static_cast<uint32_t>(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0) return static_cast<int32_t>(value);
    }
    failed_ = true;
    return 0;
}

std::string_view BinaryRowReader::read_bytes(size_t count) {
    // Compares with remaining() instead of adding count to pos_, which could overflow for a huge
    // count.
    if (failed_ || count > remaining()) {
        failed_ = true;
        return {};
    }
    std::string_view out = bytes_.substr(pos_, count);
    pos_ += count;
    return out;
}

std::string BinaryRowReader::read_string() {
    const int32_t length = read_7bit_int();
    if (failed_ || length < 0) {
        failed_ = true;
        return {};
    }
    return std::string(read_bytes(static_cast<size_t>(length)));
}

float BinaryRowReader::read_float() {
    const std::string_view b = read_bytes(4);
    if (failed_) return 0.f;
    // Going through uint8_t stops a char above 0x7F from sign-extending into the higher bytes; the
    // shifts give the same result whatever the machine's own byte order.
    const uint32_t bits = static_cast<uint32_t>(static_cast<uint8_t>(b[0])) |
                          static_cast<uint32_t>(static_cast<uint8_t>(b[1])) << 8 |
                          static_cast<uint32_t>(static_cast<uint8_t>(b[2])) << 16 |
                          static_cast<uint32_t>(static_cast<uint8_t>(b[3])) << 24;
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool BinaryRowReader::read_bool() {
    const std::string_view b = read_bytes(1);
    return !failed_ && b[0] != 0;
}

void BinaryRowWriter::write_7bit_int(int32_t value) {
    // Unsigned, so the right shift brings in zeros and the loop ends for negative values too: -1
    // becomes FF FF FF FF 0F.
    auto v = static_cast<uint32_t>(value);
    while (v >= 0x80) {
        bytes_.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    bytes_.push_back(static_cast<char>(v));
}

void BinaryRowWriter::write_string(std::string_view text) {
    write_7bit_int(static_cast<int32_t>(text.size()));
    bytes_.append(text);
}

void BinaryRowWriter::write_float(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

void BinaryRowWriter::write_bool(bool value) {
    bytes_.push_back(value ? 1 : 0);
}

void append_binary_row(std::string& table_bytes, std::string_view row_bytes) {
    BinaryRowWriter length;
    length.write_7bit_int(static_cast<int32_t>(row_bytes.size()));
    table_bytes += length.bytes();
    table_bytes.append(row_bytes);
}

}  // namespace fw
