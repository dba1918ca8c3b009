#pragma once
// The per-group object of the UI manager: a component on the group's node that turns the
// group's depth into drawing order. The scene names the helper class by its registered
// component type name (UIComponent "group_helper"); a game subclasses it to give each
// group its own canvas sorting order. The base class does nothing with the depth, so
// groups then draw in the order of their nodes (the manager keeps them sorted by depth).
#include "engine/core/component.h"

namespace fw {

class UIGroupHelper : public engine::Component {
  public:
    // Called once right after the helper is created (before its start) and whenever the
    // group's depth changes.
    virtual void SetDepth(int depth);
};

}  // namespace fw
