/*
 * Reads text by cutting views rather than copying: split_lines returns pieces of the caller's
 * buffer, which must outlive them. The three parsers trim spaces and tabs, then accept the value
 * only if it takes up all that remains. Each writes its output only on success, so a caller can
 * preset a default and keep it when the parse returns false.
 */
#include "framework/core/text_parse.h"

#include <charconv>
#include <cmath>

namespace fw {

namespace {

std::string_view trim_spaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// from_chars takes no leading '+'; accept one when a digit or '.' follows.
std::string_view drop_plus(std::string_view s) {
    // A second sign keeps the plus in place, so "+-5" is refused by from_chars instead of being
    // read as -5. A lone "+" stays too and fails the same way.
    if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
    return s;
}

bool equals_ignore_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string_view> split_lines(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::string_view> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.push_back(text.substr(start, i - start));
        // CR LF counts as one break, so "a\r\n\nb" gives "a", "" and "b"; stepping by one here
        // would add an empty line after each CR LF.
        i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

bool parse_int_text(std::string_view text, int& out) {
    const std::string_view s = drop_plus(trim_spaces(text));
    if (s.empty()) return false;
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The end check refuses trailing characters, as in "12x" or "3.5"; a number outside the int
    // range sets ec.
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    out = value;
    return true;
}

bool parse_float_text(std::string_view text, float& out) {
    const std::string_view s = drop_plus(trim_spaces(text));
    if (s.empty()) return false;
    float value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars also reads "inf" and "nan" as floats, so they need the finite check to be
    // refused.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

bool parse_bool_text(std::string_view text, bool& out) {
    const std::string_view s = trim_spaces(text);
    if (equals_ignore_case(s, "true"))
        out = true;
    else if (equals_ignore_case(s, "false"))
        out = false;
    else
        return false;
    return true;
}

}  // namespace fw
