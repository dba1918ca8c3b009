#pragma once
// PointerBot: taps the screen the way a finger does, for bots and scenario tests. It is an
// input source: each tap goes into the world's input as a pointer down in one frame and a
// pointer up at the same place in the next, exactly like the SDL event pump feeds a mouse
// click or a touch, so the UI system raycasts it and whatever is on top at that point
// (a button, a blocker, a dialog's backdrop) takes it.
//
// Where to tap comes from a UI node's rect transform: its corners in world space, through
// its canvas's render camera to screen pixels (origin bottom-left).
#include <deque>
#include <optional>

#include "engine/core/input.h"
#include "engine/core/math.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"

namespace engine {

class Node;
class UiSystem;

class PointerBot : public InputSource {
  public:
    // Feeds `world`'s input until destroyed.
    explicit PointerBot(World& world);
    ~PointerBot() override;
    PointerBot(const PointerBot&) = delete;
    PointerBot& operator=(const PointerBot&) = delete;

    // The node's rectangle on screen, pixels; none when it has no rect transform or is not
    // below a canvas drawn by a camera.
    static std::optional<PixelRect> screen_rect(const Node& node);
    // Whether a finger at the centre of `node`'s rectangle would reach it: the topmost
    // raycast hit there is the node or one of its descendants.
    static bool reachable(UiSystem& ui, const Node& node);

    // Queues a tap at the centre of `node`'s rectangle; false (nothing queued) when the node
    // is not on screen.
    bool tap(const Node& node);
    // Queues a tap at a screen point.
    void tap_at(Vec2 screen_point);
    // Queues a key press (down, and up in the next frame), like a keyboard or the Android
    // back key through the SDL pump.
    void press_key(Key key);
    // Taps queued or in progress.
    bool busy() const { return !taps_.empty() || down_; }
    uint64_t taps_done() const { return done_; }

    void poll(Input& input, uint64_t frame) override;

  private:
    struct Press {
        bool is_key = false;
        Vec2 at{0, 0};
        Key key = Key::Unknown;
    };
    World& world_;
    std::deque<Press> taps_;
    bool down_ = false;
    Press current_;
    uint64_t done_ = 0;
};

}  // namespace engine
