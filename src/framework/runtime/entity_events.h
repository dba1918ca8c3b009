#pragma once
// Events of the entity manager, fired through the framework's event pool. Success and
// failure are delivered from the entity manager's update (never inside show_entity); the
// hide event is queued for the next event dispatch. Handlers compare the id or the user
// data with their own; an args object is cleared after delivery, so copy what you keep.
#include <string>

#include "framework/core/event.h"
#include "framework/core/params.h"

namespace fw {

class Entity;

// The entity is shown: its OnShow ran. `entity` is valid while get_entity(entity_id)
// returns it.
class ShowEntitySuccessEventArgs : public GameEventArgs {
  public:
    static constexpr int EventId = event_id_of("ShowEntitySuccessEventArgs");
    int Id() const override { return EventId; }
    void Clear() override { *this = ShowEntitySuccessEventArgs(); }

    int entity_id = 0;
    Entity* entity = nullptr;
    float duration = 0;  // real seconds from the show request
    UserData user_data;
};

// The show failed (unknown logic class, missing or broken asset); the id was never shown.
class ShowEntityFailureEventArgs : public GameEventArgs {
  public:
    static constexpr int EventId = event_id_of("ShowEntityFailureEventArgs");
    int Id() const override { return EventId; }
    void Clear() override { *this = ShowEntityFailureEventArgs(); }

    int entity_id = 0;
    std::string entity_asset_name;
    std::string entity_group_name;
    std::string logic_name;
    std::string error_message;
    UserData user_data;
};

// A shown entity was hidden (its OnHide ran); the user data is the hide call's.
class HideEntityCompleteEventArgs : public GameEventArgs {
  public:
    static constexpr int EventId = event_id_of("HideEntityCompleteEventArgs");
    int Id() const override { return EventId; }
    void Clear() override { *this = HideEntityCompleteEventArgs(); }

    int entity_id = 0;
    std::string entity_asset_name;
    std::string entity_group_name;
    UserData user_data;
};

}  // namespace fw
