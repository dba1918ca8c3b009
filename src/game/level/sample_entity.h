#pragma once
// SampleEntity: a plain entity (trails, preview cars, coins) that only reports its
// appearance through the "OnShow" parameter.
#include "game/level/entity_base.h"

namespace game {

class SampleEntity : public EntityBase {
  public:
    void OnShow(const fw::UserData& userData) override {
        EntityBase::OnShow(userData);
        CallOnShow();
    }
};

}  // namespace game
