#pragma once
// ParticleEntity: an effect that hides itself after a delay of game time (the countdown
// stops while the game is paused and restarts at every show). Parameters, besides those of
// EntityBase: "HideDelay" (float seconds, default 2), "AutoHide" (bool, default true),
// "SortLayer" (int: the sorting order of every particle system below it, inactive ones
// included) and "OnShow".
#include "game/level/entity_base.h"

namespace game {

class ParticleEntity : public EntityBase {
  public:
    static constexpr float kDefaultHideDelay = 2.f;

    void OnShow(const fw::UserData& userData) override;
    void OnUpdate(float elapsedSeconds, float realElapsedSeconds) override;

    bool autoHide = true;
    float hideDelay = kDefaultHideDelay;  // game seconds left
};

}  // namespace game
