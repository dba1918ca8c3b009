/*
 * Turns an asset's content into table rows and reports the outcome as an event. load_data_table
 * reads the asset and picks parse_text or parse_bytes; both build fresh rows in a local list and
 * hand it to commit. Commit checks the ids of the whole list before it moves a row, so a load adds
 * either all of its rows or none. rows_ owns the rows in load order, while index_, min_index_ and
 * max_index_ hold positions into it and must change together with it. An EventComponent has to be
 * in the world before a load starts, or nothing is read.
 */
#include "framework/core/data_table.h"

#include <unordered_set>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "framework/core/self_service.h"
#include "framework/core/text_parse.h"

namespace fw {

// A row type that keeps this default makes parse_bytes fail at the first row it meets.
bool DataRowBase::parse_data_row(BinaryRowReader& /*reader*/, const UserData& /*user_data*/) {
    return false;
}

std::vector<std::string> split_data_row(std::string_view line) {
    std::vector<std::string> columns;
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] != '\t') continue;
        std::string_view col = line.substr(start, i - start);
        while (!col.empty() && col.front() == '"') col.remove_prefix(1);
        while (!col.empty() && col.back() == '"') col.remove_suffix(1);
        columns.emplace_back(col);
        start = i + 1;
    }
    return columns;
}

// The three parse_row helpers only forward to text_parse.h, so a change to the accepted number or
// bool syntax belongs there.
bool parse_row_int(std::string_view text, int& out) {
    return parse_int_text(text, out);
}
bool parse_row_float(std::string_view text, float& out) {
    return parse_float_text(text, out);
}
bool parse_row_bool(std::string_view text, bool& out) {
    return parse_bool_text(text, out);
}

// DataTableBase ---------------------------------------------------------------------------

const DataRowBase* DataTableBase::find_row(int id) const {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : rows_[it->second].get();
}

// Frees the rows, so pointers obtained earlier from the table dangle afterwards. The index has to
// go too, since its positions would point past the end of the emptied rows_.
void DataTableBase::remove_all_rows() {
    rows_.clear();
    index_.clear();
    min_index_ = max_index_ = 0;
}

bool DataTableBase::parse_text(std::string_view text, const UserData& user_data,
                               std::string& error) {
    // The lines are views into the caller's text, which load_data_table drops when it returns, so
    // a row must copy whatever it wants to keep.
    const std::vector<std::string_view> lines = split_lines(text);
    // Empty lines after the last row are tolerated; anywhere else they end the load.
    size_t end = lines.size();
    while (end > 0 && lines[end - 1].empty()) --end;
    std::vector<std::unique_ptr<DataRowBase>> rows;
    for (size_t i = 0; i < end; ++i) {
        const std::string_view line = lines[i];
        if (!line.empty() && line[0] == '#') continue;
        if (line.empty()) {
            // Line numbers in the messages start at 1 and count comment lines as well, so they
            // match what a text editor shows.
            error = engine::format_message("Data table '{0}' has an empty line at line {1}.",
                                           {full_name(), std::to_string(i + 1)});
            return false;
        }
        std::unique_ptr<DataRowBase> row = new_row();
        if (!row->parse_data_row(line, user_data)) {
            error = engine::format_message(
                "Can not parse data row string '{0}' of data table '{1}' at line {2}.",
                {line, full_name(), std::to_string(i + 1)});
            return false;
        }
        rows.push_back(std::move(row));
    }
    // Content with nothing but comments or empty trailing lines gets here with an empty list,
    // which commits successfully.
    return commit(std::move(rows), error);
}

bool DataTableBase::parse_bytes(std::string_view bytes, const UserData& user_data,
                                std::string& error) {
    BinaryRowReader table(bytes);
    std::vector<std::unique_ptr<DataRowBase>> rows;
    while (!table.at_end()) {
        // Each row is preceded by its length in bytes. A negative length is caught before the cast
        // to size_t, which would turn it into a huge count.
        const int32_t length = table.read_7bit_int();
        const std::string_view row_bytes =
            length >= 0 ? table.read_bytes(static_cast<size_t>(length)) : std::string_view();
        if (table.failed() || length < 0) {
            error = engine::format_message("Data table '{0}' binary data is truncated at row {1}.",
                                           {full_name(), std::to_string(rows.size() + 1)});
            return false;
        }
        // The row gets its own reader over just its bytes, so a parser that reads too little or
        // too much cannot shift where the next row starts.
        BinaryRowReader reader(row_bytes);
        std::unique_ptr<DataRowBase> row = new_row();
        if (!row->parse_data_row(reader, user_data) || !reader.ok()) {
            error = engine::format_message("Can not parse binary data row {0} of data table '{1}'.",
                                           {std::to_string(rows.size() + 1), full_name()});
            return false;
        }
        rows.push_back(std::move(row));
    }
    return commit(std::move(rows), error);
}

bool DataTableBase::commit(std::vector<std::unique_ptr<DataRowBase>> rows, std::string& error) {
    // The first pass only looks: index_ catches ids already in the table, seen catches repeats
    // within this load. Returning from here leaves the table untouched because no row has been
    // moved yet.
    std::unordered_set<int> seen;
    for (auto& r : rows) {
        const int id = r->Id();
        if (index_.count(id) || !seen.insert(id).second) {
            error = engine::format_message("Data table '{0}' already has a row with id '{1}'.",
                                           {full_name(), std::to_string(id)});
            return false;
        }
    }
    for (auto& r : rows) {
        const size_t at = rows_.size();
        // The id is taken before the move, which leaves r null.
        const int id = r->Id();
        index_.emplace(id, at);
        rows_.push_back(std::move(r));
        // The test for position 0 lets the first row set both extremes, whatever they held before.
        // Loading ids 5, 9, 2 into an empty table gives min_index_ 0, 0, 2 and max_index_ 0, 1, 1.
        if (at == 0 || id < rows_[min_index_]->Id()) min_index_ = at;
        if (at == 0 || id > rows_[max_index_]->Id()) max_index_ = at;
    }
    return true;
}

// DataTableComponent ----------------------------------------------------------------------

DataTableComponent::DataTableComponent() = default;
DataTableComponent::~DataTableComponent() = default;

void DataTableComponent::on_created() {
    publish_service(world(), this);
}
void DataTableComponent::on_destroy() {
    withdraw_service(world(), this);
}

void DataTableComponent::warn_exists(const std::string& type_name, std::string_view name) {
    engine::log_warning(engine::format_message("Data table '{0}' named '{1}' is already exist.",
                                               {type_name, name}));
}

// A linear scan; the type and the name must both match, so tables of different row types may share
// a name.
DataTableBase* DataTableComponent::find_table(std::type_index row_type,
                                              std::string_view name) const {
    for (auto& t : tables_)
        if (t->row_type() == row_type && t->name() == name) return t.get();
    return nullptr;
}

// Erasing the entry destroys the table with its rows, so pointers to either must not be used after
// a true result. The iterator is invalid after the erase, hence the immediate return.
bool DataTableComponent::destroy_table(std::type_index row_type, std::string_view name) {
    for (auto it = tables_.begin(); it != tables_.end(); ++it) {
        if ((*it)->row_type() != row_type || (*it)->name() != name) continue;
        tables_.erase(it);
        return true;
    }
    return false;
}

// The pointers are borrowed, in creation order; the component keeps ownership.
std::vector<DataTableBase*> DataTableComponent::all_data_tables() const {
    std::vector<DataTableBase*> out;
    for (auto& t : tables_) out.push_back(t.get());
    return out;
}

void DataTableComponent::load_data_table(DataTableBase& table, std::string_view asset_name,
                                         UserData user_data) {
    auto* events = world().service<EventComponent>();
    if (!events) {
        engine::log_error(engine::format_message(
            "Can not load data table '{0}': there is no event component to report the result.",
            {asset_name}));
        return;
    }
    std::string error;
    // Ownership is decided by address, not by name, and is checked before the asset is read.
    bool owned = false;
    for (auto& t : tables_) owned = owned || t.get() == &table;
    const engine::AssetSource* assets = world().assets();
    std::optional<std::string> content;
    if (!owned) {
        // An empty error string stands for success further down, so each failing branch has to
        // leave a message in it.
        error = engine::format_message("Data table '{0}' does not belong to this component.",
                                       {table.full_name()});
    } else if (!assets || !(content = assets->read(asset_name))) {
        error = engine::format_message("Can not load data table '{0}' from asset '{1}'.",
                                       {table.full_name(), asset_name});
    } else {
        // The ending is compared with exact case, so a name ending in ".BYTES" is parsed as text.
        const bool binary = asset_name.ends_with(".bytes");
        const bool ok = binary ? table.parse_bytes(*content, user_data, error)
                               : table.parse_text(*content, user_data, error);
        if (ok) error.clear();
    }

    if (error.empty()) {
        auto e = events->acquire<LoadDataTableSuccessEventArgs>();
        e->data_table_name = table.full_name();
        e->data_table_asset_name = std::string(asset_name);
        e->user_data = std::move(user_data);
        events->fire(this, std::move(e));
        return;
    }
    engine::log_warning(error);
    auto e = events->acquire<LoadDataTableFailureEventArgs>();
    // For a table of another owner the event leaves the table name empty; the message still
    // carries it.
    e->data_table_name = owned ? table.full_name() : std::string();
    e->data_table_asset_name = std::string(asset_name);
    e->error_message = std::move(error);
    e->user_data = std::move(user_data);
    events->fire(this, std::move(e));
}

}  // namespace fw
