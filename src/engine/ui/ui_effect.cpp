/*
 * Recomputes a rect's anchors from the current screen whenever the layout pass reaches its node.
 */
#include "engine/ui/ui_effect.h"

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void SafeArea::layout_node() {
    RectTransform* rt = rect_of(node());
    const Screen& s = world().screen();
    if (!rt || s.width <= 0 || s.height <= 0) return;
    const PixelRect& a = s.safe_area;
    const float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
    // With width 2000, a safe area at x 100 and 1800 wide gives horizontal anchors 0.05 and 0.95.
    rt->set_anchors({a.x / w, a.y / h}, {(a.x + a.width) / w, (a.y + a.height) / h});
    rt->set_size_delta({0, 0});
    rt->set_anchored_position({0, 0});
    rt->apply();
}

}  // namespace engine
