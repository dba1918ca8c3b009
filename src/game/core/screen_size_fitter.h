#pragma once
// ScreenSizeFitter: on the UI camera, sets the camera's orthographic size so that a design
// area (world units) stays fully visible: its whole height (Height) or its whole width
// (Width) at the current screen's aspect ratio. Only GF drives it.
#include "platform/engine.h"

namespace game {

enum class ScreenFitMode { Width = 0, Height = 1 };

class ScreenSizeFitter : public engine::Component {
  public:
    // Template fields "designWidth", "designHeight".
    float designWidth = 7.2f;
    float designHeight = 12.8f;

    // designWidth / designHeight (0.5625, a 9:16 portrait area, by default).
    float Ratio() const { return designWidth / designHeight; }

    // Height: orthographic size designHeight / 2. Width: designWidth / (2 * w / h) with
    // the screen's w x h pixels. Logs and does nothing without a camera on this node.
    void SetFilterMode(ScreenFitMode mode);
};

}  // namespace game
