/*
 * Turns queued taps and key presses into input events, and works out from a node's layout where
 * its rectangle lies on screen. The bot is registered with the world's input from constructor to
 * destructor, so the world must outlive it. A tap's point is fixed when it is queued; poll() then
 * plays the queue in order, one edge per call, so three presses take six calls.
 */
#include "engine/ui/pointer_bot.h"

#include <algorithm>

#include "engine/core/node.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine {

PointerBot::PointerBot(World& world) : world_(world) {
    world_.input().add_source(this);
}

PointerBot::~PointerBot() {
    world_.input().remove_source(this);
}

std::optional<PixelRect> PointerBot::screen_rect(const Node& node) {
    RectTransform* rt = rect_of(node);
    auto* canvas = node.get_component_in_parent<Canvas>();
    Camera* camera = canvas ? canvas->render_camera() : nullptr;
    if (!rt || !camera) return std::nullopt;
    // The inverted start values let the first corner set all four bounds; min and max over the
    // corners then give the enclosing box even for a rotated node.
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (const Vec3& corner : rt->world_corners()) {
        const Vec3 p = camera->world_to_screen_point(corner);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    return PixelRect{minX, minY, maxX - minX, maxY - minY};
}

bool PointerBot::reachable(UiSystem& ui, const Node& node) {
    const std::optional<PixelRect> r = screen_rect(node);
    if (!r) return false;
    const std::vector<UiRaycastHit> hits =
        ui.raycast_all({r->x + 0.5f * r->width, r->y + 0.5f * r->height});
    if (hits.empty() || !hits.front().graphic) return false;
    // Walking up from the topmost hit lets a child, such as a label on a button, count as reaching
    // `node`, while a hit on an ancestor or sibling does not.
    for (const Node* n = &hits.front().graphic->node(); n; n = n->parent())
        if (n == &node) return true;
    return false;
}

bool PointerBot::tap(const Node& node) {
    const std::optional<PixelRect> r = screen_rect(node);
    if (!r) return false;
    tap_at({r->x + 0.5f * r->width, r->y + 0.5f * r->height});
    return true;
}

void PointerBot::tap_at(Vec2 screen_point) {
    taps_.push_back({false, screen_point, Key::Unknown});
}

void PointerBot::press_key(Key key) {
    taps_.push_back({true, {0, 0}, key});
}

void PointerBot::poll(Input& input, uint64_t) {
    // One edge per frame, as a real press and release come in separate frames.
    if (down_) {
        input.apply(current_.is_key ? InputEvent::key_up(current_.key)
                                    : InputEvent::pointer_up(current_.at));
        down_ = false;
        ++done_;
        return;
    }
    if (taps_.empty()) return;
    // Kept after it leaves the queue, because the release in the next poll() must carry the same
    // point or key.
    current_ = taps_.front();
    taps_.pop_front();
    input.apply(current_.is_key ? InputEvent::key_down(current_.key)
                                : InputEvent::pointer_down(current_.at));
    down_ = true;
}

}  // namespace engine
