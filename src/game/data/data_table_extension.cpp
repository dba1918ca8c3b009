/*
 * Turns a table name such as "CarTable_Event" into a typed, empty table and starts loading its
 * asset. LoadDataTable splits the name, finds the row type in a fixed list and calls that entry's
 * creation function before asking the framework to read the asset into the result. The vector
 * parser stands apart from this path and turns an "x,y,z" column into integers.
 */
#include "game/data/data_table_extension.h"

#include <array>

#include "game/core/utility_ext.h"
#include "game/data/car_table.h"
#include "game/data/color_table.h"
#include "game/data/level_table.h"
#include "game/data/ui_table.h"

namespace game::DataTableExtension {

namespace {

using CreateTable = fw::DataTableBase* (*)(fw::DataTableComponent&, std::string_view name);

// Each instantiation gives a plain function pointer, so a row type chosen by a runtime string can
// still reach the templated CreateDataTable.
template <class T>
fw::DataTableBase* Create(fw::DataTableComponent& tables, std::string_view name) {
    return tables.CreateDataTable<T>(name);
}

struct RowType {
    std::string_view name;
    CreateTable create;
};

// The game's row types by class name.
constexpr std::array<RowType, 4> kRowTypes = {{
    {"CarTable", &Create<CarTable>},
    {"LevelTable", &Create<LevelTable>},
    {"ColorTable", &Create<ColorTable>},
    {"UITable", &Create<UITable>},
}};

const RowType* FindRowType(std::string_view name) {
    for (const RowType& t : kRowTypes)
        if (t.name == name) return &t;
    return nullptr;
}

}  // namespace

bool ParseVector3Int(std::string_view text, glm::ivec3& out) {
    int v[3] = {0, 0, 0};
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        // For "1,2" the second part has no comma, so start becomes 4, past the size of 3, and the
        // third turn fails here. For "1,2," start equals the size, and the empty part goes to
        // parse_row_int instead.
        if (start > text.size()) return false;
        const size_t comma = text.find(',', start);
        const std::string_view part =
            text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        if (!fw::parse_row_int(part, v[i])) return false;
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
    // With no "_" first is npos, and substr takes the whole name as the type.
    const std::string_view type = full_name.substr(0, first);
    if (!FindRowType(type)) {
        engine::log_warning(
            engine::format_message("Can not get data row type with class name '{0}'.", {type}));
        return false;
    }
    row_type = std::string(type);
    table_name = first == std::string_view::npos ? "" : std::string(full_name.substr(first + 1));
    return true;
}

void LoadDataTable(fw::DataTableComponent& dataTable, std::string_view dataTableName,
                   fw::UserData userData) {
    std::string row_type, table_name;
    if (!SplitDataTableName(dataTableName, row_type, table_name)) return;
    // The lookup finds an entry here, because SplitDataTableName accepts only names that
    // FindRowType knows.
    fw::DataTableBase* table = FindRowType(row_type)->create(dataTable, table_name);
    if (!table) return;  // the framework has logged that the table exists
    dataTable.load_data_table(*table, UtilityExt::Path::GetDataTablePath(dataTableName),
                              std::move(userData));
}

}  // namespace game::DataTableExtension
