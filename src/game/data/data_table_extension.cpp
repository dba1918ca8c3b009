#include "game/data/data_table_extension.h"

#include <array>

#include "game/data/data_row_reader.h"

namespace game::DataTableExtension {

namespace {
constexpr std::array<std::string_view, 4> kRowTypes = {"CarTable", "LevelTable", "ColorTable",
                                                       "UITable"};
}  // namespace

bool ParseVector3Int(std::string_view text, glm::ivec3& out) {
    int v[3] = {0, 0, 0};
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        if (start > text.size()) return false;
        const size_t comma = text.find(',', start);
        const std::string_view part =
            text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        if (!ParseDataInt(part, v[i])) return false;
        start = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
    }
    out = glm::ivec3(v[0], v[1], v[2]);
    return true;
}

bool SplitDataTableName(std::string_view full_name, std::string& row_type,
                        std::string& table_name) {
    const size_t first = full_name.find('_');
    if (full_name.empty() || (first != std::string_view::npos &&
                              full_name.find('_', first + 1) != std::string_view::npos)) {
        engine::log_warning("Data table name is invalid.");
        return false;
    }
    const std::string_view type = full_name.substr(0, first);
    bool known = false;
    for (std::string_view t : kRowTypes) known = known || t == type;
    if (!known) {
        engine::log_warning(
            engine::format_message("Can not get data row type with class name '{0}'.", {type}));
        return false;
    }
    row_type = std::string(type);
    table_name = first == std::string_view::npos ? "" : std::string(full_name.substr(first + 1));
    return true;
}

}  // namespace game::DataTableExtension
