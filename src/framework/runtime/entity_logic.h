#pragma once
// Entity logic: the behaviour of an entity, a component on the root node of the entity's
// instance. The entity manager drives its hooks; being a component it also receives the
// engine's own hooks (physics contacts, routines owned by it) while the entity is shown.
//
// Hooks, in the order of an instance's life:
//   OnInit      once per instance (and logic class), before its first show
//   OnShow      at every show, with the show's user data
//   OnUpdate    every framework update while shown (game and real seconds of the frame)
//   OnAttached  another entity was attached to this one (at `parent_transform`)
//   OnDetached  an attached entity was detached (or hidden) from this one
//   OnHide      at every hide; `is_shutdown` is true when the framework shuts down
// The manager keeps the available and visible flags itself, so overrides need not call
// the base hooks (which do nothing).
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/core/component.h"
#include "framework/core/params.h"

namespace engine {
class Node;
}

namespace fw {

class Entity;
class EntityGroup;

class EntityLogic : public engine::Component {
  public:
    // The entity this logic drives; null only before its first show and after the instance
    // was released from its pool.
    Entity* entity() const { return entity_; }
    // The entity's current id (its last one after a hide), 0 before the first show.
    int id() const;
    const std::string& asset_name() const;
    EntityGroup* group() const;
    // True from just before OnShow until just after OnHide.
    bool available() const { return available_; }
    // Whether the instance is drawn and updated (its node active). Only an available entity
    // can be made visible; a hide makes it invisible.
    bool visible() const { return visible_; }
    void set_visible(bool visible);

    virtual void OnInit(const UserData& user_data);
    virtual void OnShow(const UserData& user_data);
    // `elapsed_seconds` is game time (0 while paused); `real_elapsed_seconds` is real time.
    // The base does nothing and tells the manager so: a logic that does not override it is
    // not called again while it stays shown (an override never calls it).
    virtual void OnUpdate(float elapsed_seconds, float real_elapsed_seconds);
    virtual void OnHide(bool is_shutdown, const UserData& user_data);
    virtual void OnAttached(EntityLogic& child, engine::Node& parent_transform,
                            const UserData& user_data);
    virtual void OnDetached(EntityLogic& child, const UserData& user_data);

  private:
    friend class EntityComponent;
    Entity* entity_ = nullptr;
    bool available_ = false;
    bool visible_ = false;
    bool no_update_ = false;  // the base OnUpdate ran: the class has none
};

// Logic classes by name, so that a name read from a data table ("VehicleEntity") finds its
// class. Register each class once at start-up.
class EntityLogicRegistry {
  public:
    using Factory = std::function<std::unique_ptr<EntityLogic>()>;
    struct Entry {
        std::string name;
        std::type_index type;
        Factory make;
    };

    template <class T>
    requires std::derived_from<T, EntityLogic>
    void add(std::string name) {
        add_entry(Entry{std::move(name), std::type_index(typeid(T)),
                        [] { return std::make_unique<T>(); }});
    }
    // The class of this name, or null.
    const Entry* find(std::string_view name) const;
    // The entry for a class: the registered one, or an unnamed one made on the spot.
    template <class T>
    requires std::derived_from<T, EntityLogic> Entry entry_of()
    const {
        if (const Entry* e = find_type(std::type_index(typeid(T)))) return *e;
        return Entry{typeid(T).name(), std::type_index(typeid(T)),
                     [] { return std::make_unique<T>(); }};
    }
    size_t size() const { return by_name_.size(); }

  private:
    void add_entry(Entry entry);
    const Entry* find_type(std::type_index type) const;
    std::map<std::string, Entry, std::less<>> by_name_;
};

}  // namespace fw
