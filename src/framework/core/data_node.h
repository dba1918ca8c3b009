#pragma once
// The data tree: an in-memory tree of typed values (fw::Variable) by text path, for values
// that are shared while the game runs and never saved by themselves.
//
// Paths: node names joined by "." or "/" ("UserData.MONEY" and "UserData/MONEY" are the
// same node: "MONEY" below "UserData"). Empty segments are skipped ("a..b" is "a.b"); the
// empty path is the root. A node name therefore never contains "." or "/".
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "framework/core/variables.h"

namespace fw {

class DataNode {
  public:
    DataNode(std::string name, DataNode* parent) : name_(std::move(name)), parent_(parent) {}
    DataNode(const DataNode&) = delete;
    DataNode& operator=(const DataNode&) = delete;

    const std::string& name() const { return name_; }
    // The path from the root ("UserData.MONEY"); "" for the root.
    std::string full_name() const;
    DataNode* parent() const { return parent_; }

    // The node's own value ------------------------------------------------------------
    bool has_data() const { return data_.has_value(); }
    const Variable* data() const { return data_ ? &*data_ : nullptr; }
    template <VariableType T>
    std::optional<T> get_data() const {
        if (!data_) return std::nullopt;
        if (const T* t = std::get_if<T>(&*data_)) return *t;
        return std::nullopt;
    }
    template <VariableType T>
    void set_data(T value) {
        data_.emplace(std::in_place_type<T>, std::move(value));
    }
    void set_data(const char* text) { set_data<std::string>(text); }
    void set_variable(Variable value) { data_ = std::move(value); }
    void clear_data() { data_.reset(); }

    // Children, in the order they were added --------------------------------------------
    size_t child_count() const { return children_.size(); }
    DataNode* child(size_t index) const;
    // A direct child by name (no path), or null.
    DataNode* child(std::string_view name) const;
    // Adds the child when missing. A name with "." or "/" is refused (null, warning).
    DataNode* get_or_add_child(std::string_view name);
    bool remove_child(std::string_view name);
    std::vector<DataNode*> children() const;
    // Removes the value and every child.
    void clear();

  private:
    std::string name_;
    DataNode* parent_;
    std::optional<Variable> data_;
    std::vector<std::unique_ptr<DataNode>> children_;
};

// The framework's data tree component (world service fw::DataNodeComponent while alive).
class DataNodeComponent : public engine::Component {
  public:
    DataNodeComponent();
    ~DataNodeComponent() override;

    DataNode& root() { return *root_; }

    // The node at `path` below `from` (the root when null), or null.
    DataNode* get_node(std::string_view path, DataNode* from = nullptr) const;
    // The node at `path`, created with every missing parent.
    DataNode& get_or_add_node(std::string_view path, DataNode* from = nullptr);
    // Removes the node and its subtree; false when missing. The root cannot be removed
    // (the empty path clears it instead).
    bool remove_node(std::string_view path, DataNode* from = nullptr);
    void clear() { root_->clear(); }

    // The value at `path`: nullopt when the node is missing or holds another type.
    template <VariableType T>
    std::optional<T> get_data(std::string_view path) const {
        DataNode* n = get_node(path);
        return n ? n->get_data<T>() : std::nullopt;
    }
    // Sets the value at `path`, creating the node.
    template <VariableType T>
    void set_data(std::string_view path, T value) {
        get_or_add_node(path).set_data<T>(std::move(value));
    }
    void set_data(std::string_view path, const char* text) { get_or_add_node(path).set_data(text); }

  protected:
    void on_created() override;
    void on_destroy() override;

  private:
    std::unique_ptr<DataNode> root_;
};

}  // namespace fw
