#pragma once
// Small text readers shared by the configuration store and the data tables.
#include <string_view>
#include <vector>

namespace fw {

// Cuts text into lines at CR, LF or CR LF. A line break at the very end adds no empty line;
// a leading UTF-8 byte-order mark is dropped.
std::vector<std::string_view> split_lines(std::string_view text);

// Surrounding spaces and tabs are allowed; the rest must be the whole number or word.
// Decimal int with an optional sign, in the int range.
bool parse_int_text(std::string_view text, int& out);
// A finite decimal number with "." as the point, optional sign and exponent.
bool parse_float_text(std::string_view text, float& out);
// "true" or "false" in any letter case.
bool parse_bool_text(std::string_view text, bool& out);

}  // namespace fw
