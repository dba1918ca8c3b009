#pragma once
// LocalizationTextMesh: localizes the 3D text label on its node once, on its first frame,
// with the key set in the scene (template field "mKey"). Later language changes are not
// followed. The key must be listed in localization_keys.h.
#include <string>

#include "platform/engine.h"

namespace game {

class LocalizationTextMesh : public engine::Component {
  public:
    std::string mKey;

  protected:
    void on_start() override;
};

}  // namespace game
