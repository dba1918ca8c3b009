// UserDataComponent's readers of the player's stored texts: they take whatever the store
// holds (a cut-off write, a hand edit) without failing, in time linear in its length. Kept
// apart from the component so that the fuzz target can build them alone.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <regex>
#include <string_view>

#include "game/core/user_data_component.h"
#include "platform/json.h"

namespace game {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A JSON integer that an int holds without being cut.
bool IntFits(const Json& j) {
    if (j.is_number_unsigned()) return j.get<uint64_t>() <= std::numeric_limits<int>::max();
    const int64_t v = j.get<int64_t>();
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// Reads an integer (optional '-', then digits) at `pos`. Returns the position after it, or
// `pos` itself when no integer starts there. `fits` tells whether the value fits an int;
// runs of any length are read in one pass.
size_t ScanInt(std::string_view text, size_t pos, int& out, bool& fits) {
    size_t i = pos;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    const size_t digits = i;
    int64_t value = 0;
    fits = true;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t{std::numeric_limits<int>::max()} + 1) {
            fits = false;
            value = 0;  // keeps scanning without overflowing; the value is not used
        }
    }
    if (i == digits) return pos;
    if (negative) value = -value;
    fits = fits && value >= std::numeric_limits<int>::min() &&
           value <= std::numeric_limits<int>::max();
    if (fits) out = static_cast<int>(value);
    return i;
}

size_t SkipSpaces(std::string_view text, size_t pos) {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    return pos;
}

// Every integer written in `text` that fits an int, in order (the salvage of a damaged
// list). A linear scan: damaged text may hold anything, of any length.
std::vector<int> IntegersIn(std::string_view text) {
    std::vector<int> out;
    size_t i = 0;
    while (i < text.size()) {
        int v = 0;
        bool fits = false;
        const size_t end = ScanInt(text, i, v, fits);
        if (end == i) {
            ++i;
            continue;
        }
        if (fits) out.push_back(v);
        i = end;
    }
    return out;
}

// Every "id": stars pair in `text` (id a quoted integer, stars an integer that fits an
// int), in order; a linear scan like IntegersIn.
std::map<std::string, int> LevelPairsIn(std::string_view text) {
    std::map<std::string, int> out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '"') {
            ++i;
            continue;
        }
        // Each attempt reads forward from one quote and either takes a pair or gives up at
        // the first character that does not fit; the next attempt starts at the next quote.
        int ignored = 0;
        bool fits = false;
        const size_t key_end = ScanInt(text, i + 1, ignored, fits);
        if (key_end == i + 1 || key_end >= text.size() || text[key_end] != '"') {
            ++i;
            continue;
        }
        size_t p = SkipSpaces(text, key_end + 1);
        if (p >= text.size() || text[p] != ':') {
            i = key_end;
            continue;
        }
        p = SkipSpaces(text, p + 1);
        int stars = 0;
        const size_t value_end = ScanInt(text, p, stars, fits);
        if (value_end == p) {
            i = key_end;
            continue;
        }
        if (fits) out[std::string(text.substr(i + 1, key_end - i - 1))] = stars;
        i = value_end;
    }
    return out;
}

}  // namespace

// Owned car ids from the stored text. Damaged text (a cut-off write, a hand edit) keeps
// every id it still names rather than dropping the player's cars.
std::vector<int> UserDataComponent::ParseOwnCars(const std::string& text, bool& damaged) {
    damaged = false;
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_array()) {
        std::vector<int> ids;
        for (const Json& e : j) {
            if (e.is_number_integer() && IntFits(e))
                ids.push_back(e.get<int>());
            else
                damaged = true;
        }
        if (!damaged) return ids;
    }
    damaged = true;
    return IntegersIn(text);
}

// Best stars per level from the stored text; damaged text keeps every "id": stars pair it
// still holds.
std::map<std::string, int> UserDataComponent::ParseCompleteLevels(const std::string& text,
                                                                  bool& damaged) {
    damaged = false;
    std::map<std::string, int> out;
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_object()) {
        for (auto& [k, v] : j.items()) {
            if (v.is_number_integer() && IntFits(v))
                out[k] = v.get<int>();
            else
                damaged = true;
        }
        if (!damaged) return out;
    }
    damaged = true;
    return LevelPairsIn(text);
}

std::string UserDataComponent::FormatDateTime(DateTime value) {
    const auto day = std::chrono::floor<std::chrono::days>(value);
    const std::chrono::year_month_day ymd{day};
    const std::chrono::hh_mm_ss hms{value - day};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    return buf;
}

bool UserDataComponent::ParseDateTime(std::string_view text, DateTime& out) {
    static const std::regex kForm(
        "([0-9]{4})-([0-9]{2})-([0-9]{2}) ([0-9]{2}):([0-9]{2}):([0-9]{2})");
    std::match_results<std::string_view::const_iterator> m;
    if (!std::regex_match(text.begin(), text.end(), m, kForm)) return false;
    auto num = [&](int i) { return std::stoi(m[i].str()); };
    const std::chrono::year_month_day ymd{std::chrono::year{num(1)},
                                          std::chrono::month(static_cast<unsigned>(num(2))),
                                          std::chrono::day(static_cast<unsigned>(num(3)))};
    if (!ymd.ok() || num(4) > 23 || num(5) > 59 || num(6) > 59) return false;
    out = std::chrono::sys_days{ymd} + std::chrono::hours{num(4)} + std::chrono::minutes{num(5)} +
          std::chrono::seconds{num(6)};
    return true;
}

}  // namespace game
