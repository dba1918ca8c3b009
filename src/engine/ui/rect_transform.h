#pragma once
// Rect transforms: the layout of a UI node inside its parent's rectangle.
//
// Units are canvas units (100 per world unit on the game's root canvas). A rect is
// anchored to a part of its parent's rect (anchor_min..anchor_max, fractions 0..1 of the
// parent, origin bottom-left); its size is the anchored span plus `size_delta`; its
// `pivot` (fractions of its own size) is the point placed at `anchored_position` relative to
// the anchor reference point (the anchored span's point at the pivot fractions). The node's
// local position x and y follow from that; z, rotation and scale are the node's own.
//
// Moving the node directly (a tween on its position, set_position) is kept: the next
// apply() folds the move into `anchored_position` before it lays the node out again.
//
// The UI lays out only what changed: the setters, a rect coming into or leaving the active
// tree and layout_changed() queue the rect's subtree (and each ancestor whose layout
// controller reads its children) for the UI system's next layout pass.
#include <array>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// An axis-aligned rectangle: x, y of the bottom-left corner, then its size.
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool contains(Vec2 p) const {
        return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height;
    }
};

class UiSystem;

class RectTransform : public Component {
  public:
    Vec2 anchor_min() const { return anchor_min_; }
    Vec2 anchor_max() const { return anchor_max_; }
    Vec2 pivot() const { return pivot_; }
    // Canvas units added to the anchored span.
    Vec2 size_delta() const { return size_delta_; }
    // The pivot relative to the anchor reference point, a move of the node since the last
    // layout included.
    Vec2 anchored_position() const;
    void set_anchor_min(Vec2 v);
    void set_anchor_max(Vec2 v);
    void set_anchors(Vec2 min, Vec2 max) {
        set_anchor_min(min);
        set_anchor_max(max);
    }
    void set_pivot(Vec2 v);
    void set_size_delta(Vec2 v);
    // Places the pivot there; a move of the node since the last layout is replaced.
    void set_anchored_position(Vec2 v);

    // Queues this rect's subtree for the next layout pass: for what the layout reads beside
    // the rect's own fields (a label's text, a layout element's sizes).
    void layout_changed();

    // The nearest ancestor's rect transform (nullptr for a UI root).
    RectTransform* parent_rect() const;
    // Size in canvas units; a rect without a parent rect is its size_delta.
    Vec2 size() const;
    // The rect in the node's own space, relative to its pivot (x = -pivot.x * width).
    UiRect rect() const;

    // Sets anchors (0,0)..(1,1), size delta and anchored position 0: fills the parent.
    void stretch();
    // Sets the size along an axis (0 = x, 1 = y) keeping the anchors: size_delta absorbs it.
    void set_size(int axis, float size);

    // Lays the node out in its parent now (folding external moves in first). The UI system
    // does this for every rect each frame; call it when you need a position mid-frame.
    void apply();
    // Applies every rect from the UI root down to this one, so ancestors are current too.
    void apply_chain();
    // apply() and size() for a layout pass walking down the tree, which knows the parent
    // rect and its size already (`parent` null: the node's parent has no rect).
    void apply_within(const RectTransform* parent, Vec2 parent_size);
    Vec2 size_within(const RectTransform* parent, Vec2 parent_size) const;

    // World positions of the corners in the order bottom-left, top-left, top-right,
    // bottom-right. Lays out the chain first.
    std::array<Vec3, 4> world_corners();
    // A point in the node's local space (canvas units around the pivot) from world space.
    Vec2 world_to_local(const Vec3& world) const;

  protected:
    void on_destroy() override;

  private:
    friend class UiSystem;  // keeps the queue of rects to lay out
    Vec2 anchor_min_{0.5f, 0.5f};
    Vec2 anchor_max_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 size_delta_{100, 100};
    Vec2 anchored_position_{0, 0};
    bool layout_queued_ = false;
    bool applied_ = false;
    Vec2 last_written_{0, 0};  // the local x, y apply() wrote last
};

// The rect transform of a node (nullptr when it has none).
RectTransform* rect_of(const Node& node);

}  // namespace engine
