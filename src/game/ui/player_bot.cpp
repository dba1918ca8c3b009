/*
 * Finds buttons and taps them through the pointer input, after checking that a tap would reach
 * them. Press is the gate that CloseAd also goes through, while TapScene looks for the opposite: a
 * point with no UI over it. AdShown and CloseAd find the ad card by its node name.
 */
#include "game/ui/player_bot.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ads.h"

namespace game {

engine::Button* PlayerBot::FindButton(const engine::Node& root, std::string_view id) {
    // The result may be inactive, so finding a button does not mean that it can be pressed; Press
    // checks that.
    for (engine::Button* b : root.get_components_in_children<engine::Button>(true))
        if (b->click_id == id) return b;
    return nullptr;
}

bool PlayerBot::CanPress(const engine::Button& button) const {
    auto* ui = mWorld.service<engine::UiSystem>();
    return ui && button.is_active_and_enabled() && button.is_interactable() &&
           engine::PointerBot::reachable(*ui, button.node());
}

bool PlayerBot::Press(const engine::Button& button) {
    if (!CanPress(button)) return false;
    return mPointer.tap(button.node());
}

bool PlayerBot::AdShown() const {
    return mWorld.find(sdk::AdCard::kNodeName) != nullptr;
}

bool PlayerBot::CloseAd() {
    engine::Node* node = mWorld.find(sdk::AdCard::kNodeName);
    auto* card = node ? node->get_component<sdk::AdCard>() : nullptr;
    // Until the countdown is over nothing is tapped, so a caller can simply try again later.
    if (!card || !card->countdown_over()) return false;
    for (engine::Button* b : node->get_components_in_children<engine::Button>())
        if (b->node().name() == "Close") return Press(*b);
    return false;
}

bool PlayerBot::TapScene() {
    auto* ui = mWorld.service<engine::UiSystem>();
    if (!ui) return false;
    const float w = static_cast<float>(mWorld.screen().width);
    const float h = static_cast<float>(mWorld.screen().height);
    // The centre first, then a grid from the middle outwards.
    for (int ring = 0; ring <= 4; ++ring)
        for (int dy = -ring; dy <= ring; ++dy)
            for (int dx = -ring; dx <= ring; ++dx) {
                // Keeps to the border of the ring, as the points inside it were tried in earlier
                // rounds.
                if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
                // Steps are a tenth of the screen: on a width of 1000, dx = 1 gives x = 600, and
                // ring 4 reaches 100 and 900. That makes 81 points at most.
                const engine::Vec2 p{w * (0.5f + 0.1f * static_cast<float>(dx)),
                                     h * (0.5f + 0.1f * static_cast<float>(dy))};
                if (ui->is_pointer_over_ui(p)) continue;
                mPointer.tap_at(p);
                return true;
            }
    return false;
}

}  // namespace game
