/*
 * Turns a stream of input events into state that can be queried for the current frame. Starting a
 * frame wipes the edges and the pointer movement, then polls the sources, which push their events
 * back through apply. Held keys, the held pointer, its position and the axis values carry over
 * until an event changes them.
 */
#include "engine/core/input.h"

#include <algorithm>

namespace engine {

float Input::axis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

void Input::remove_source(InputSource* source) {
    std::erase(sources_, source);
}

void Input::begin_frame(uint64_t frame) {
    pointer_down_ = pointer_up_ = pointer_dragged_ = false;
    pointer_delta_ = {0, 0};
    keys_down_.clear();
    keys_up_.clear();
    // Sources run in the order they were added, so the last one to set an axis wins. A poll must
    // not add or remove sources, as that would disturb this loop.
    for (auto* s : sources_) s->poll(*this, frame);
}

void Input::apply(const InputEvent& e) {
    switch (e.type) {
        case InputEvent::Type::PointerDown:
            pointer_down_ = pointer_held_ = true;
            pointer_delta_ += e.position - pointer_position_;
            pointer_position_ = e.position;
            break;
        case InputEvent::Type::PointerMove:
            if (pointer_held_ && e.position != pointer_position_) pointer_dragged_ = true;
            // Steps add up over the frame: moves from x 0 to 3 and then to 5 give a delta of 5.
            pointer_delta_ += e.position - pointer_position_;
            pointer_position_ = e.position;
            break;
        case InputEvent::Type::PointerUp:
            pointer_up_ = true;
            pointer_held_ = false;
            pointer_delta_ += e.position - pointer_position_;
            pointer_position_ = e.position;
            break;
        case InputEvent::Type::KeyDown:
            // Key-down events repeated while the key is held give no new edge.
            if (!keys_held_.count(e.key)) keys_down_.insert(e.key);
            keys_held_.insert(e.key);
            break;
        case InputEvent::Type::KeyUp:
            keys_held_.erase(e.key);
            keys_up_.insert(e.key);
            break;
        case InputEvent::Type::Axis:
            axes_[e.axis] = std::clamp(e.value, -1.0f, 1.0f);
            break;
    }
}

void ScriptedInput::tap(uint64_t frame, Vec2 position) {
    at(frame, InputEvent::pointer_down(position));
    at(frame + 1, InputEvent::pointer_up(position));
}

void ScriptedInput::poll(Input& input, uint64_t frame) {
    auto [begin, end] = events_.equal_range(frame);
    // Events of the same frame come out in the order they were scripted.
    for (auto it = begin; it != end; ++it) input.apply(it->second);
}

bool ScriptedInput::done(uint64_t frame) const {
    // True only after the last scripted frame has passed: a tap at 10 ends at 11, so this holds
    // from 12.
    return events_.empty() || events_.rbegin()->first < frame;
}

}  // namespace engine
