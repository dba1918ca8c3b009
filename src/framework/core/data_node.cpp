/*
 * Stores a tree of named nodes, each owning its children, and finds them by cutting a text path
 * into segments. get_node() and get_or_add_node() walk down one segment at a time, from the given
 * node or else the root; the first stops at a missing child, the second creates it. Removal goes
 * back up from the found node to its parent, because the parent owns it.
 */
#include "framework/core/data_node.h"

#include <algorithm>

#include "engine/core/log.h"
#include "framework/core/self_service.h"

namespace fw {

namespace {

bool is_separator(char c) {
    return c == '.' || c == '/';
}

// The path's non-empty segments.
std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // A segment ends at each separator and at the end of the path. One without characters is
    // dropped, so "/a..b" gives "a" and "b".
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !is_separator(path[i])) continue;
        if (i > start) parts.push_back(path.substr(start, i - start));
        start = i + 1;
    }
    return parts;
}

}  // namespace

// Recurses up to the root, whose empty name adds no leading dot: for "MONEY" below "UserData" the
// parent gives "UserData", then the result is "UserData.MONEY".
std::string DataNode::full_name() const {
    if (!parent_) return "";
    const std::string up = parent_->full_name();
    return up.empty() ? name_ : up + "." + name_;
}

DataNode* DataNode::child(size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

DataNode* DataNode::child(std::string_view name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

DataNode* DataNode::get_or_add_child(std::string_view name) {
    // Without this check a name such as "a.b" would make a node that no path could reach.
    if (name.empty() || std::any_of(name.begin(), name.end(), is_separator)) {
        engine::log_warning(engine::format_message("Data node name '{0}' is invalid.", {name}));
        return nullptr;
    }
    if (DataNode* existing = child(name)) return existing;
    // Each node has its own allocation, so a growing vector moves only the owning pointers and
    // DataNode pointers handed out earlier stay valid.
    children_.push_back(std::make_unique<DataNode>(std::string(name), this));
    return children_.back().get();
}

bool DataNode::remove_child(std::string_view name) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const auto& c) { return c->name_ == name; });
    if (it == children_.end()) return false;
    // Destroys the child with its whole subtree, so pointers to nodes in it must not be used
    // afterwards.
    children_.erase(it);
    return true;
}

std::vector<DataNode*> DataNode::children() const {
    std::vector<DataNode*> out;
    out.reserve(children_.size());
    for (auto& c : children_) out.push_back(c.get());
    return out;
}

void DataNode::clear() {
    data_.reset();
    children_.clear();
}

// The root has no parent, and full_name() and remove_node() recognise it by that.
DataNodeComponent::DataNodeComponent() : root_(std::make_unique<DataNode>("", nullptr)) {}
DataNodeComponent::~DataNodeComponent() = default;

void DataNodeComponent::on_created() {
    publish_service(world(), this);
}
void DataNodeComponent::on_destroy() {
    withdraw_service(world(), this);
}

// An empty path has no segments, so the starting node itself is returned.
DataNode* DataNodeComponent::get_node(std::string_view path, DataNode* from) const {
    DataNode* n = from ? from : root_.get();
    for (std::string_view part : split_path(path)) {
        n = n->child(part);
        if (!n) return nullptr;
    }
    return n;
}

DataNode& DataNodeComponent::get_or_add_node(std::string_view path, DataNode* from) {
    DataNode* n = from ? from : root_.get();
    for (std::string_view part : split_path(path)) n = n->get_or_add_child(part);
    return *n;  // segments never hold separators, so every add succeeds
}

bool DataNodeComponent::remove_node(std::string_view path, DataNode* from) {
    DataNode* n = get_node(path, from);
    if (!n) return false;
    // A node without a parent has no owner here that could erase it, so it is emptied and pointers
    // to it stay valid.
    if (!n->parent()) {
        n->clear();
        return true;
    }
    // The name refers into the node being removed; remove_child() has finished comparing it before
    // the erase destroys it.
    return n->parent()->remove_child(n->name());
}

}  // namespace fw
