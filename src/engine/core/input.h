#pragma once
// Input as the game reads it each frame: the primary pointer (mouse or first finger), the
// back key (Escape, Android back), keys, and named analog axes that devices feed (a
// gamepad's stick, the on-screen joystick). Screen positions are pixels with the origin at
// the bottom-left corner, y up. Backends and scripts feed it with InputEvents.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class Key {
    Unknown,
    Escape,
    Back,
    Left,
    Right,
    Up,
    Down,
    W,
    A,
    S,
    D,
    Space,
    Enter,
    Tab,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    P,
    R,
    M
};

struct InputEvent {
    enum class Type { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Axis };
    Type type = Type::PointerMove;
    Vec2 position{0, 0};     // pointer events
    Key key = Key::Unknown;  // key events
    std::string axis;        // axis events: the axis name
    float value = 0;         // axis events: -1..1

    static InputEvent pointer_down(Vec2 p) { return {Type::PointerDown, p, Key::Unknown, {}, 0}; }
    static InputEvent pointer_move(Vec2 p) { return {Type::PointerMove, p, Key::Unknown, {}, 0}; }
    static InputEvent pointer_up(Vec2 p) { return {Type::PointerUp, p, Key::Unknown, {}, 0}; }
    static InputEvent key_down(Key k) { return {Type::KeyDown, {}, k, {}, 0}; }
    static InputEvent key_up(Key k) { return {Type::KeyUp, {}, k, {}, 0}; }
    static InputEvent set_axis(std::string name, float v) {
        return {Type::Axis, {}, Key::Unknown, std::move(name), v};
    }
};

class Input;

// Something that feeds input once per frame, before anything reads it.
class InputSource {
  public:
    virtual ~InputSource() = default;
    virtual void poll(Input& input, uint64_t frame) = 0;
};

class Input {
  public:
    // Primary pointer, this frame.
    bool pointer_down() const { return pointer_down_; }        // went down this frame
    bool pointer_up() const { return pointer_up_; }            // went up this frame
    bool pointer_held() const { return pointer_held_; }        // is down now
    bool pointer_dragged() const { return pointer_dragged_; }  // moved while down this frame
    Vec2 pointer_position() const { return pointer_position_; }
    Vec2 pointer_delta() const { return pointer_delta_; }
    // The back key (Escape or the Android back key) went down this frame.
    bool back_pressed() const { return key_down(Key::Escape) || key_down(Key::Back); }

    bool key_down(Key k) const { return keys_down_.count(k) != 0; }
    bool key_up(Key k) const { return keys_up_.count(k) != 0; }
    bool key_held(Key k) const { return keys_held_.count(k) != 0; }

    // Named analog axis (0 when never set).
    float axis(std::string_view name) const;

    // Feeding ----------------------------------------------------------------------
    void add_source(InputSource* source) { sources_.push_back(source); }
    void remove_source(InputSource* source);
    // Clears this frame's edges, then lets every source feed the frame.
    void begin_frame(uint64_t frame);
    void apply(const InputEvent& e);

  private:
    std::vector<InputSource*> sources_;
    bool pointer_down_ = false, pointer_up_ = false, pointer_held_ = false,
         pointer_dragged_ = false;
    Vec2 pointer_position_{0, 0};
    Vec2 pointer_delta_{0, 0};
    std::set<Key> keys_down_, keys_up_, keys_held_;
    std::map<std::string, float, std::less<>> axes_;
};

// Input events scripted at given frames (tests, replays).
class ScriptedInput : public InputSource {
  public:
    void at(uint64_t frame, InputEvent e) { events_.emplace(frame, std::move(e)); }
    // A tap: down at `frame`, up at frame + 1, at the same place.
    void tap(uint64_t frame, Vec2 position);
    void poll(Input& input, uint64_t frame) override;
    bool done(uint64_t frame) const;

  private:
    std::multimap<uint64_t, InputEvent> events_;
};

}  // namespace engine
