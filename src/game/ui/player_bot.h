#pragma once
// PlayerBot: presses the game's buttons the way a player's finger does. Every press is a
// tap at the button's place on screen through the real pointer input (engine::PointerBot),
// so it goes through the same raycasts as a finger: a button under a dialog, switched off
// or not interactable is not pressed. Used by the autoplay of the program and by the
// scenario tests.
#include <string_view>

#include "game/core/gf.h"
#include "platform/engine.h"
#include "platform/framework.h"
#include "platform/ui.h"

namespace game {

class PlayerBot {
  public:
    explicit PlayerBot(engine::World& world) : mWorld(world), mPointer(world) {}

    // The open form whose logic is a T (the topmost such), or null.
    template <class T>
    static T* OpenForm() {
        T* found = nullptr;
        if (fw::UIComponent* ui = GF::UI())
            for (fw::UIForm* f : ui->get_all_loaded_ui_forms())
                if (auto* logic = dynamic_cast<T*>(f->logic())) found = logic;
        return found;
    }
    // The first button below `root` (inactive ones included) with the click id `id`.
    static engine::Button* FindButton(const engine::Node& root, std::string_view id);

    // Whether a finger could press `button` now: shown, interactable and on top at its
    // place on screen.
    bool CanPress(const engine::Button& button) const;
    // Taps `button` when it can be pressed; false otherwise (nothing tapped).
    bool Press(const engine::Button& button);
    // Taps the close button of the ad card covering the game, once its countdown lets the
    // player close it; false when no ad can be closed now.
    bool CloseAd();
    // Whether an ad card covers the game.
    bool AdShown() const;
    // Taps the scene at a point that no UI element covers (the screen's centre when it is
    // free); false when the whole screen is covered.
    bool TapScene();

    // A tap queued or in progress.
    bool Busy() const { return mPointer.busy(); }
    engine::PointerBot& Pointer() { return mPointer; }

  private:
    engine::World& mWorld;
    engine::PointerBot mPointer;
};

}  // namespace game
