#pragma once
// The full-screen ad card of the local ad network: a root canvas on the UI camera
// ("UICamera") drawn above everything else, with a dark backdrop that takes every touch,
// a panel with the ad's title, a countdown and a close button ("Close"). The countdown
// runs on real time, so it goes on while the game is paused.
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/node.h"

namespace engine {
class World;
class Text;
}  // namespace engine

namespace sdk {

class AdCard : public engine::Component {
  public:
    static constexpr int kSortingOrder = 30000;  // above every form and overlay
    static constexpr const char* kNodeName = "AdCard";

    double remaining = 0;  // real seconds left in the countdown
    bool rewarded = false;
    std::function<void()> onCountdownEnd;  // once, when the countdown reaches 0
    std::function<void()> onClose;         // once, when the card closes

    // Presses the close button: the card closes (onClose) and its node goes.
    void Close();
    bool countdown_over() const { return ended_; }
    // Writes the countdown text.
    void Refresh();

  protected:
    void on_update() override;

  private:
    bool ended_ = false;
    bool closed_ = false;
};

// Builds the card in `world`, counting down `seconds`.
AdCard& CreateAdCard(engine::World& world, const std::string& title, bool rewarded, double seconds);

}  // namespace sdk
