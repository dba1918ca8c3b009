/*
 * Gives the procedures event subscriptions that end together, a translated retry dialog and a
 * framework restart, all reached through GF.
 */
#include "game/flow/flow_support.h"

#include "game/ads/builtin_view_component.h"
#include "game/core/gf.h"
#include "game/core/localization_extension.h"
#include "game/core/localization_keys.h"

namespace game::Flow {

namespace {

// Without a localization component the key itself is returned, so the dialog still has text.
std::string Local(std::string_view key) {
    fw::LocalizationComponent* localization = GF::Localization();
    return localization ? LocalizationExtension::GetLocalString(*localization, key)
                        : std::string(key);
}

}  // namespace

void Subscriptions::Add(int eventId, fw::EventHandler handler, const void*) {
    if (fw::EventComponent* events = GF::Event())
        mTokens.push_back(events->subscribe_scoped(eventId, std::move(handler)));
}

void Subscriptions::Clear() {
    // Destroying a token ends its subscription, so emptying the list is the whole unsubscribe;
    // destroying the object does the same.
    mTokens.clear();
}

void ShowRetryTips(std::string_view content, std::function<void()> retry) {
    BuiltinViewComponent* view = GF::BuiltinView();
    if (!view) return;
    view->ShowTips(Local(LocalizationKeys::TIPS), Local(content), Local(LocalizationKeys::RETRY),
                   "", std::move(retry), nullptr);
}

void RestartFramework() {
    engine::log_info("Restarting the framework on the player's retry.");
    GF::Shutdown(fw::ShutdownType::Restart);
}

}  // namespace game::Flow
