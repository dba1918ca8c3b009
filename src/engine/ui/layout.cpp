/*
 * Measures nodes and sets rects from the results. preferred_size_of and the groups' content_size
 * call each other, so nested groups are measured from the inside out. A group's layout_node
 * compares its content with its own rect, shifts the whole by the alignment and hands each child
 * to place; the fitter changes its own rect instead. Group positions count y downwards from the
 * top edge, and place alone turns that into anchored coordinates.
 */
#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace engine {

// Width and height are settled separately, so an element may fix one and leave the other to the
// text or group. An enabled text ends the search, and a group on the same node is then not asked.
// What nobody sets stays at the rect's size.
Vec2 preferred_size_of(Node& node) {
    RectTransform* rt = rect_of(node);
    Vec2 size = rt ? rt->size() : Vec2{0, 0};
    bool have_w = false, have_h = false;
    if (LayoutElement* e = node.get_component<LayoutElement>(); e && e->enabled()) {
        if (e->preferred_width >= 0) size.x = e->preferred_width, have_w = true;
        if (e->preferred_height >= 0) size.y = e->preferred_height, have_h = true;
    }
    if (Text* t = node.get_component<Text>(); t && t->enabled()) {
        if (!have_w) size.x = std::ceil(t->preferred_width());
        if (!have_h) {
            // Wrapped at the width the label is about to get.
            const float keep = rt ? rt->size().x : 0;
            // The rect is narrowed or widened only for the measurement and then put back. With a
            // preferred width of 120 on a rect 300 wide, the height is that of the text wrapped at
            // 120.
            if (rt && have_w) rt->set_size(0, size.x);
            size.y = std::ceil(t->preferred_height());
            if (rt && have_w) rt->set_size(0, keep);
        }
        return size;
    }
    if (LayoutGroup* g = node.get_component<LayoutGroup>(); g && g->enabled()) {
        const Vec2 c = g->content_size();
        if (!have_w) size.x = c.x;
        if (!have_h) size.y = c.y;
    }
    return size;
}

// This setter and the one for height report a change only when the value differs. A value set
// before the element has a node is stored without a report.
void LayoutElement::set_preferred_width(float w) {
    if (w == preferred_width) return;
    preferred_width = w;
    if (RectTransform* rt = node_or_null() ? rect_of(node()) : nullptr) rt->layout_changed();
}

void LayoutElement::set_preferred_height(float h) {
    if (h == preferred_height) return;
    preferred_height = h;
    if (RectTransform* rt = node_or_null() ? rect_of(node()) : nullptr) rt->layout_changed();
}

std::vector<Node*> LayoutGroup::laid_out_children() const {
    std::vector<Node*> out;
    for (Node* c : node().children()) {
        // Children without a rect are dropped here, which is why the groups can use rect_of(*c) on
        // the result without a null check.
        if (!c->active_self() || !rect_of(*c)) continue;
        if (LayoutElement* e = c->get_component<LayoutElement>();
            e && e->enabled() && e->ignore_layout)
            continue;
        out.push_back(c);
    }
    return out;
}

void LayoutGroup::place(Node& child, Vec2 size, float x, float y) {
    RectTransform* rt = rect_of(child);
    if (!rt) return;
    // Both anchors sit at the parent's top-left corner, so the size delta is the full size and the
    // position is measured from that corner to the pivot. A 100 x 40 child with a centred pivot
    // placed at (10, 20) gets (60, -40).
    rt->set_anchors({0, 1}, {0, 1});
    rt->set_size_delta(size);
    rt->set_anchored_position({x + rt->pivot().x * size.x, -y - (1 - rt->pivot().y) * size.y});
    rt->apply();
}

// Sizes add up along the axis, and the largest counts across it. Three children 50 wide with
// spacing 10 and side padding 5 + 5 need 150 + 20 + 10 = 180.
Vec2 LinearLayoutGroup::content_size() {
    const int axis = horizontal ? 0 : 1;
    float along = 0, across = 0;
    const auto kids = laid_out_children();
    for (Node* c : kids) {
        const Vec2 s = control_child_size ? preferred_size_of(*c) : rect_of(*c)->size();
        along += s[axis];
        across = std::max(across, s[1 - axis]);
    }
    if (kids.size() > 1) along += spacing * static_cast<float>(kids.size() - 1);
    const Vec2 pad{padding.x + padding.y, padding.z + padding.w};
    return horizontal ? Vec2{along, across} + pad : Vec2{across, along} + pad;
}

void LinearLayoutGroup::layout_node() {
    RectTransform* own = rect_of(node());
    if (!own) return;
    const Vec2 box = own->size();
    const Vec2 content = content_size();
    // The alignment value is split into a column and a row of a 3 x 3 table; each step moves the
    // content by half the free space. The value 5 gives col 2 and row 1: all the free width, half
    // the free height.
    const int col = static_cast<int>(child_alignment) % 3,
              row = static_cast<int>(child_alignment) / 3;
    // Offset of the whole run inside the group along its axis.
    const float free_x = box.x - content.x, free_y = box.y - content.y;
    // With a box 300 wide, content 180 and col 1, the row starts 60 after the left padding.
    // Content larger than the box makes the free space negative, so a centred run spills over on
    // both sides.
    float x = padding.x + (horizontal ? free_x * col * 0.5f : 0);
    float y = padding.z + (horizontal ? 0 : free_y * row * 0.5f);
    for (Node* c : laid_out_children()) {
        // Must measure as content_size does, or the run would not match the offset worked out
        // above.
        const Vec2 s = control_child_size ? preferred_size_of(*c) : rect_of(*c)->size();
        if (horizontal) {
            const float inner = box.y - padding.z - padding.w;
            place(*c, s, x, padding.z + (inner - s.y) * row * 0.5f);
            x += s.x + spacing;
        } else {
            const float inner = box.x - padding.x - padding.y;
            place(*c, s, padding.x + (inner - s.x) * col * 0.5f, y);
            y += s.y + spacing;
        }
    }
}

int GridLayoutGroup::column_count() const {
    if (columns > 0) return columns;
    RectTransform* own = rect_of(node());
    const float inner = own ? own->size().x - padding.x - padding.y : cell_size.x;
    // A row of n cells has n - 1 gaps, so one gap is added to the width before dividing: 320 with
    // cells of 100 and gaps of 10 gives 330 / 110 = 3. The minimum of 1 matters because callers
    // divide by the result.
    return std::max(
        1, static_cast<int>(std::floor((inner + cell_spacing.x) / (cell_size.x + cell_spacing.x))));
}

Vec2 GridLayoutGroup::content_size() {
    const int n = static_cast<int>(laid_out_children().size());
    const int cols = column_count();
    // Rounds up, so 7 children in 3 columns take 3 rows. used_cols drops to the child count when
    // the first row is not full, so that alignment centres the cells present.
    const int rows = (n + cols - 1) / cols;
    const int used_cols = std::min(n, cols);
    return {padding.x + padding.y + used_cols * cell_size.x +
                std::max(0, used_cols - 1) * cell_spacing.x,
            padding.z + padding.w + rows * cell_size.y + std::max(0, rows - 1) * cell_spacing.y};
}

void GridLayoutGroup::layout_node() {
    RectTransform* own = rect_of(node());
    if (!own) return;
    const int cols = column_count();
    const Vec2 box = own->size(), content = content_size();
    const int col = static_cast<int>(child_alignment) % 3,
              row = static_cast<int>(child_alignment) / 3;
    const float x0 = padding.x + (box.x - content.x) * col * 0.5f;
    const float y0 = padding.z + (box.y - content.y) * row * 0.5f;
    int i = 0;
    for (Node* c : laid_out_children()) {
        // Child number 4 of a three-column grid lands in column 1, row 1, both counted from 0.
        const int cx = i % cols, cy = i / cols;
        place(*c, cell_size, x0 + cx * (cell_size.x + cell_spacing.x),
              y0 + cy * (cell_size.y + cell_spacing.y));
        ++i;
    }
}

void ContentSizeFitter::layout_node() {
    RectTransform* rt = rect_of(node());
    if (!rt) return;
    if (horizontal_fit == FitMode::PreferredSize) {
        // Width first: a wrapped label's height depends on it.
        LayoutElement* e = node().get_component<LayoutElement>();
        float w = 0;
        if (e && e->enabled() && e->preferred_width >= 0) {
            w = e->preferred_width;
        } else if (Text* t = node().get_component<Text>()) {
            w = std::ceil(t->preferred_width());
        } else {
            // Reached without a set width or a text: a group gives its content's width, and a node
            // with neither keeps the width it has.
            w = preferred_size_of(node()).x;
        }
        rt->set_size(0, w);
    }
    // The new width must be on the rect by now, since a text whose element sets no width is
    // measured at the rect's current one.
    if (vertical_fit == FitMode::PreferredSize) rt->set_size(1, preferred_size_of(node()).y);
    rt->apply();
}

}  // namespace engine
