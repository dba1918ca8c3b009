#pragma once
// Events of the scene manager, queued through the framework's event pool from the scene
// manager's work in the framework update, so handlers hear them at that frame's event
// dispatch (never inside load_scene). Handlers compare the user data with their own.
#include <string>

#include "framework/core/event.h"
#include "framework/core/params.h"

namespace fw {

class LoadSceneSuccessEventArgs : public GameEventArgs {
  public:
    static constexpr int EventId = event_id_of("LoadSceneSuccessEventArgs");
    int Id() const override { return EventId; }
    void Clear() override { *this = LoadSceneSuccessEventArgs(); }

    std::string scene_asset_name;
    float duration = 0;  // real seconds from the request
    UserData user_data;
};

class LoadSceneFailureEventArgs : public GameEventArgs {
  public:
    static constexpr int EventId = event_id_of("LoadSceneFailureEventArgs");
    int Id() const override { return EventId; }
    void Clear() override { *this = LoadSceneFailureEventArgs(); }

    std::string scene_asset_name;
    std::string error_message;
    UserData user_data;
};

// Progress of a load, 0 to 1; the last one (1) comes just before the success event.
class LoadSceneUpdateEventArgs : public GameEventArgs {
  public:
    static constexpr int EventId = event_id_of("LoadSceneUpdateEventArgs");
    int Id() const override { return EventId; }
    void Clear() override { *this = LoadSceneUpdateEventArgs(); }

    std::string scene_asset_name;
    float progress = 0;
    UserData user_data;
};

}  // namespace fw
