#pragma once
// DataTableExtension: loading a data table by name, and the vector column format.
//
// A table name is a row type's class name ("CarTable") or that name, one "_" and a table
// name ("CarTable_Event"), so several tables of one row type can coexist. The asset is the
// data-table path of the whole name ("Assets/MainGame/DataTable/CarTable_Event.txt").
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/framework.h"

namespace game::DataTableExtension {

// "x,y,z": splits at "," and reads the first three parts as integers. False (out
// untouched) when there are fewer than three parts or one of them is not an integer.
bool ParseVector3Int(std::string_view text, glm::ivec3& out);

// The row type and the table name of a full table name. Logs the warning and returns false
// for an empty name or one with more than one "_" ("Data table name is invalid.") and for a
// row type that is not one of the game's four ("Can not get data row type with class name
// '{0}'."). `table_name` is "" when the name has no "_".
bool SplitDataTableName(std::string_view full_name, std::string& row_type, std::string& table_name);

// Creates the empty table of the named row type and table name in `dataTable` and starts
// reading its asset; the outcome arrives later as the framework's load-data-table success
// or failure event carrying `userData`. Nothing is loaded (and no event comes) when the
// name is refused or a table of that type and name exists already (both logged).
void LoadDataTable(fw::DataTableComponent& dataTable, std::string_view dataTableName,
                   fw::UserData userData = {});

}  // namespace game::DataTableExtension
