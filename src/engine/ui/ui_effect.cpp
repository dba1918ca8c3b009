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
    rt->anchor_min = {a.x / w, a.y / h};
    rt->anchor_max = {(a.x + a.width) / w, (a.y + a.height) / h};
    rt->size_delta = {0, 0};
    rt->anchored_position = {0, 0};
    rt->apply();
}

}  // namespace engine
