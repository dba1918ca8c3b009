#pragma once
// Data tables: read-only rows keyed by an integer id, one table per row type and name,
// loaded from an asset in the text form or, for assets ending in ".bytes", the binary row
// form (binary_row.h).
//
// Text form: lines cut at CR, LF or CR LF; a line break after the last row is allowed
// (empty lines after the last row are ignored). A line starting with "#" is a comment,
// anywhere. Every other line is one row, handed whole to a fresh row's
// parse_data_row(line, user_data); split_data_row() cuts it into columns (TAB-separated,
// double quotes stripped from each column's ends). A load fails as a whole, with a warning
// and the failure event, on an empty line between rows, a row whose parse fails (too few
// columns, a number or bool that does not parse ...) or an id that is already in the table
// or earlier in the same asset. Nothing of a failed load is kept; a successful load adds
// its rows after those already in the table.
//
// A row type:
//   class CarTable : public fw::DataRowBase {
//   public:
//       int Id() const override { return id_; }
//       bool parse_data_row(std::string_view line, const fw::UserData&) override;
//       bool parse_data_row(fw::BinaryRowReader& reader, const fw::UserData&) override;
//   };
#include <algorithm>
#include <concepts>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "framework/core/binary_row.h"
#include "framework/core/event.h"
#include "framework/core/params.h"
#include "framework/core/type_name.h"

namespace fw {

class DataRowBase {
  public:
    virtual ~DataRowBase() = default;
    // The row's id, valid after a successful parse.
    virtual int Id() const = 0;
    // Fills the row from one text line; false when the line does not make a row.
    virtual bool parse_data_row(std::string_view line, const UserData& user_data) = 0;
    // Fills the row from its binary form; false when it does not make a row. The default
    // refuses (a row type without a binary form).
    virtual bool parse_data_row(BinaryRowReader& reader, const UserData& user_data);
};

// Row column helpers ------------------------------------------------------------------
// Cuts a row line at every TAB; each column loses its leading and trailing '"' characters
// (nothing else is trimmed). A quoted column holding a TAB is still cut at that TAB.
std::vector<std::string> split_data_row(std::string_view line);
// Decimal int with optional sign; surrounding spaces allowed; nothing else.
bool parse_row_int(std::string_view text, int& out);
// Decimal number with "." as the point (exponent allowed); surrounding spaces allowed.
bool parse_row_float(std::string_view text, float& out);
// "True" or "False" in any letter case; surrounding spaces allowed.
bool parse_row_bool(std::string_view text, bool& out);

class DataTableBase {
  public:
    DataTableBase(std::string type_name, std::string name)
        : type_name_(std::move(type_name)), name_(std::move(name)) {}
    virtual ~DataTableBase() = default;
    DataTableBase(const DataTableBase&) = delete;
    DataTableBase& operator=(const DataTableBase&) = delete;

    // The row type's class name ("CarTable") and the table's own name ("" by default).
    const std::string& type_name() const { return type_name_; }
    const std::string& name() const { return name_; }
    // "CarTable", or "CarTable.Second" for a named table.
    std::string full_name() const { return name_.empty() ? type_name_ : type_name_ + "." + name_; }
    virtual std::type_index row_type() const = 0;

    size_t count() const { return rows_.size(); }
    bool has_row(int id) const { return index_.count(id) != 0; }
    void remove_all_rows();

    // Parses a whole asset's content and adds its rows (see the file comment); false with
    // `error` set (not logged) when it fails, and then the table is unchanged.
    bool parse_text(std::string_view text, const UserData& user_data, std::string& error);
    bool parse_bytes(std::string_view bytes, const UserData& user_data, std::string& error);

  protected:
    virtual std::unique_ptr<DataRowBase> new_row() const = 0;
    const DataRowBase* find_row(int id) const;
    // Rows in file order.
    std::vector<std::unique_ptr<DataRowBase>> rows_;
    size_t min_index_ = 0, max_index_ = 0;  // valid while rows_ is not empty

  private:
    bool commit(std::vector<std::unique_ptr<DataRowBase>> rows, std::string& error);
    std::string type_name_;
    std::string name_;
    std::unordered_map<int, size_t> index_;  // id -> position in rows_
};

template <class TRow>
requires std::derived_from<TRow, DataRowBase>
class DataTable : public DataTableBase {
  public:
    explicit DataTable(std::string name = "")
        : DataTableBase(short_type_name(typeid(TRow)), std::move(name)) {}
    std::type_index row_type() const override { return typeid(TRow); }

    // The row with that id, or null.
    const TRow* get_row(int id) const { return static_cast<const TRow*>(find_row(id)); }
    // Every row in file order (the order of the loads, then of the lines).
    std::vector<const TRow*> get_all_rows() const {
        std::vector<const TRow*> out;
        out.reserve(rows_.size());
        for (auto& r : rows_) out.push_back(static_cast<const TRow*>(r.get()));
        return out;
    }
    // The row at a position in file order, or null.
    const TRow* row_at(size_t index) const {
        return index < rows_.size() ? static_cast<const TRow*>(rows_[index].get()) : nullptr;
    }
    // The rows with the smallest and the largest id; null for an empty table.
    const TRow* min_id_row() const { return rows_.empty() ? nullptr : row_at(min_index_); }
    const TRow* max_id_row() const { return rows_.empty() ? nullptr : row_at(max_index_); }

  protected:
    std::unique_ptr<DataRowBase> new_row() const override { return std::make_unique<TRow>(); }
};

class LoadDataTableSuccessEventArgs : public GameEventArgs {
  public:
    static constexpr int EventId = event_id_of("LoadDataTableSuccessEventArgs");
    int Id() const override { return EventId; }
    void Clear() override {
        data_table_name.clear();
        data_table_asset_name.clear();
        user_data.reset();
    }
    std::string data_table_name;  // the table's full name
    std::string data_table_asset_name;
    UserData user_data;  // the load's user data, handed through unchanged
};

class LoadDataTableFailureEventArgs : public GameEventArgs {
  public:
    static constexpr int EventId = event_id_of("LoadDataTableFailureEventArgs");
    int Id() const override { return EventId; }
    void Clear() override {
        data_table_name.clear();
        data_table_asset_name.clear();
        error_message.clear();
        user_data.reset();
    }
    std::string data_table_name;
    std::string data_table_asset_name;
    std::string error_message;
    UserData user_data;
};

// The framework's data-table store (world service fw::DataTableComponent while alive).
class DataTableComponent : public engine::Component {
  public:
    DataTableComponent();
    ~DataTableComponent() override;

    // Creates an empty table of row type T and `name`; null (with a warning) when a table of
    // that type and name exists already.
    template <class T>
    DataTable<T>* CreateDataTable(std::string_view name = "") {
        if (find_table(typeid(T), name)) {
            warn_exists(short_type_name(typeid(T)), name);
            return nullptr;
        }
        auto table = std::make_unique<DataTable<T>>(std::string(name));
        DataTable<T>* raw = table.get();
        tables_.push_back(std::move(table));
        return raw;
    }
    template <class T>
    bool has_data_table(std::string_view name = "") const {
        return find_table(typeid(T), name) != nullptr;
    }
    template <class T>
    DataTable<T>* get_data_table(std::string_view name = "") const {
        return static_cast<DataTable<T>*>(find_table(typeid(T), name));
    }
    template <class T>
    bool destroy_data_table(std::string_view name = "") {
        return destroy_table(typeid(T), name);
    }
    // A table by row type and name, or null.
    DataTableBase* find_table(std::type_index row_type, std::string_view name) const;
    bool destroy_table(std::type_index row_type, std::string_view name);
    std::vector<DataTableBase*> all_data_tables() const;
    size_t count() const { return tables_.size(); }

    // Reads the asset through the world's asset source into `table` (binary form when the
    // name ends in ".bytes"). The outcome arrives as LoadDataTableSuccessEventArgs or
    // LoadDataTableFailureEventArgs (with `user_data`) at a later framework update, never
    // inside this call; a failure also logs a warning. `table` must be one of this
    // component's tables.
    void load_data_table(DataTableBase& table, std::string_view asset_name,
                         UserData user_data = {});

  protected:
    void on_created() override;
    void on_destroy() override;

  private:
    static void warn_exists(const std::string& type_name, std::string_view name);
    std::vector<std::unique_ptr<DataTableBase>> tables_;
};

}  // namespace fw
