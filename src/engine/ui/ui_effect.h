#pragma once
// Small marker components of the UI: the grey effect, the localization key of a label and
// the safe-area fitter.
#include <string>

#include "engine/core/component.h"
#include "engine/ui/ui_system.h"

namespace engine {

// Greys the graphic on the same node: 0 leaves its colours, 1 is fully grey (a greyed star).
class UIEffect : public Component {
  public:
    float effect_factor = 0;
};

// Marks a label whose text comes from the localization dictionary under `key`; the form
// base of the framework sets the text when the form is initialised.
class LocalizationKey : public Component {
  public:
    std::string key;
};

// Keeps its rect inside the screen's safe area (engine::Screen::safe_area): anchors become
// the safe area's fractions of the screen, offsets 0. Put it on a full-screen child of a
// root canvas.
class SafeArea : public Component, public LayoutController {
  public:
    void layout_node() override;
};

}  // namespace engine
