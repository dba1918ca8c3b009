/*
 * Sizes an orthographic camera, whose size is half its visible height, from the design area.
 */
#include "game/core/screen_size_fitter.h"

namespace game {

void ScreenSizeFitter::SetFilterMode(ScreenFitMode mode) {
    auto* camera = node().get_component<engine::Camera>();
    if (!camera) {
        engine::log_warning("ScreenSizeFitter: no camera on '" + node().name() + "'.");
        return;
    }
    if (mode == ScreenFitMode::Height) {
        camera->orthographic_size = designHeight * 0.5f;
        return;
    }
    const engine::Screen& screen = world().screen();
    if (screen.width <= 0 || screen.height <= 0) return;  // nothing to fit to yet
    const float aspect = static_cast<float>(screen.width) / static_cast<float>(screen.height);
    // Visible width is 2 * size * aspect, solved here for size: 7.2 wide at 1080 x 1920 gives 6.4.
    camera->orthographic_size = designWidth / (aspect * 2);
}

}  // namespace game
