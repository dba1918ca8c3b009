#pragma once
// What the procedures share: their loads and shows carry the procedure itself as user data
// (a handler ignores events that carry another), and a failure that would leave the player
// stuck shows the launch scene's tips dialog with a retry.
#include <functional>
#include <string_view>
#include <vector>

#include "platform/framework.h"

namespace game::Flow {

// The user data that marks a load, show or request as `owner`'s.
inline fw::UserData OwnData(const void* owner) {
    return fw::UserData(owner);
}
// True when `userData` is OwnData(owner).
inline bool IsOwn(const fw::UserData& userData, const void* owner) {
    const auto* p = std::any_cast<const void*>(&userData);
    return p && *p == owner;
}

// The event subscriptions of one procedure while it is current, on GF's event pool.
class Subscriptions {
  public:
    ~Subscriptions() = default;
    // Subscribes `handler` to the event class; nothing without an event pool.
    void Add(int eventId, fw::EventHandler handler, const void* owner);
    // Unsubscribes every one of them.
    void Clear();

  private:
    std::vector<fw::EventSubscription> mTokens;  // each ends its handler, pool or not
};

// The tips dialog of the launch view with the title "TIPS", `content` (a dictionary key,
// shown translated when the dictionary has it) and one button "RETRY" that calls `retry`.
// Without a launch view only the log line of the caller remains.
void ShowRetryTips(std::string_view content, std::function<void()> retry);

// Restarts the framework from the launch scene (tables, scene and procedures anew).
void RestartFramework();

}  // namespace game::Flow
