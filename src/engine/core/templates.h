#pragma once
// Templates: JSON node trees that build nodes with components. Component types register
// by name with the fields a template may set:
//
//   registry.add<BoxCollider>("BoxCollider")
//       .field("size", &BoxCollider::size)
//       .field("center", &BoxCollider::center);
//
// A node in a template (every key optional):
//   { "name": "Car", "active": true, "layer": "Default",
//     "position": [0,0,0], "rotation": [0,90,0], "scale": [1,1,1],
//     "template": "Assets/MainGame/Templates/Entity/Wheel.json",   // build that first
//     "components": [ { "type": "BoxCollider", "enabled": true, "size": [1,1,2] } ],
//     "children": [ ... ] }
// With "template", the node is the included template's root; the other keys then override
// its name, activity, layer and transform and add components and children. A world keeps
// the included templates it parsed while their files stay the same (AssetSource::stamp).
// An unknown key, component type or field, a value of the wrong type or out of its type's
// range, or nodes nested more than 64 deep, fail the whole template with an error naming
// the file and the node path; nothing of it stays alive.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/json_value.h"

namespace engine {

class Node;
class World;

using FieldSetter = std::function<bool(Component&, const Json&, std::string& error)>;

struct ComponentType {
    std::string name;
    std::function<std::unique_ptr<Component>()> make;
    std::map<std::string, FieldSetter, std::less<>> fields;
};

template <class T>
class ComponentTypeBuilder {
  public:
    explicit ComponentTypeBuilder(ComponentType& type) : type_(type) {}

    // A field stored in a data member of T or of one of its bases.
    template <class V, class B>
    requires std::derived_from<T, B> ComponentTypeBuilder& field(const std::string& name,
                                                                 V B::*member) {
        type_.fields[name] = [member](Component& c, const Json& j, std::string& e) {
            return read_json_value(j, static_cast<T&>(c).*member, e);
        };
        return *this;
    }
    // A field with its own reader (for values that need conversion or checks).
    ComponentTypeBuilder& field(const std::string& name,
                                std::function<bool(T&, const Json&, std::string&)> read) {
        type_.fields[name] = [read = std::move(read)](Component& c, const Json& j, std::string& e) {
            return read(static_cast<T&>(c), j, e);
        };
        return *this;
    }

  private:
    ComponentType& type_;
};

class ComponentRegistry {
  public:
    // Registers (or replaces) a component type. T must be default-constructible.
    template <class T>
    ComponentTypeBuilder<T> add(const std::string& name) {
        ComponentType& t = types_[name];
        t.name = name;
        t.make = [] { return std::make_unique<T>(); };
        t.fields.clear();
        return ComponentTypeBuilder<T>(t);
    }
    const ComponentType* find(std::string_view name) const;
    std::vector<std::string> names() const;

  private:
    std::map<std::string, ComponentType, std::less<>> types_;
};

// Builds the template in `text` (read from `file_name`, named in errors) under `parent`
// (nullptr: a root node). Returns the root, or nullptr with `error` set (also logged).
Node* instantiate_template(World& world, std::string_view text, std::string_view file_name,
                           Node* parent, std::string* error = nullptr);
// The same, reading the template through the world's asset source.
Node* instantiate_template_asset(World& world, std::string_view asset_name, Node* parent,
                                 std::string* error = nullptr);
// Builds one parsed JSON node (used by scenes, whose files hold a list of nodes).
Node* instantiate_template_json(World& world, const Json& node_json, std::string_view file_name,
                                Node* parent, std::string* error = nullptr);

}  // namespace engine
