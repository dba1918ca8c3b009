#pragma once
// Layout: elements that state a preferred size, groups that place their children in a row,
// a column or a grid, and a fitter that sizes a rect to its preferred size. Sizes are canvas
// units; -1 means "not set".
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/text_anchor.h"
#include "engine/ui/ui_system.h"

namespace engine {

class LayoutElement : public Component {
  public:
    bool ignore_layout = false;  // groups skip this child
    float preferred_width = -1;
    float preferred_height = -1;
    // Set at run time through these, so that the layout sees the change.
    void set_preferred_width(float w);
    void set_preferred_height(float h);
};

// The preferred size of a node: its enabled layout element's values where set, else the
// label's text size, else a layout group's content, else the rect's size.
Vec2 preferred_size_of(Node& node);

// Where children sit inside the group when they do not fill it: the nine places of text.
using ChildAlignment = TextAnchor;

class LayoutGroup : public Component, public LayoutController {
  public:
    Vec4 padding{0, 0, 0, 0};  // left, right, top, bottom
    float spacing = 0;
    ChildAlignment child_alignment = ChildAlignment::UpperLeft;
    // Children get their preferred size along the layout axis (else they keep theirs).
    bool control_child_size = false;

    // The size that holds every child with padding and spacing.
    virtual Vec2 content_size() = 0;

  protected:
    std::vector<Node*> laid_out_children() const;
    // Places a child's rect with its top-left corner at (x, y) from the group's top-left.
    void place(Node& child, Vec2 size, float x, float y);
};

// A row (horizontal = true) or a column of children.
class LinearLayoutGroup : public LayoutGroup {
  public:
    bool horizontal = true;
    Vec2 content_size() override;
    void layout_node() override;
};

class HorizontalLayoutGroup : public LinearLayoutGroup {
  public:
    HorizontalLayoutGroup() { horizontal = true; }
};

class VerticalLayoutGroup : public LinearLayoutGroup {
  public:
    VerticalLayoutGroup() { horizontal = false; }
};

// Cells of one size, filled row by row; `columns` 0 fits as many as the width allows.
class GridLayoutGroup : public LayoutGroup {
  public:
    Vec2 cell_size{100, 100};
    Vec2 cell_spacing{0, 0};
    int columns = 0;
    Vec2 content_size() override;
    void layout_node() override;

  private:
    int column_count() const;
};

enum class FitMode { Unconstrained = 0, PreferredSize = 1 };

// Sizes its own rect to its preferred size along the chosen axes.
class ContentSizeFitter : public Component, public LayoutController {
  public:
    FitMode horizontal_fit = FitMode::Unconstrained;
    FitMode vertical_fit = FitMode::Unconstrained;
    void layout_node() override;
};

}  // namespace engine
