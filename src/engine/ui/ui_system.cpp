#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/system_order.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_cache.h"
#include "engine/ui/canvas.h"
#include "engine/ui/joystick.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_effect.h"

namespace engine {

namespace {

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width),
                y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// A point where the ray meets the node's z = 0 plane, in its local space.
bool ray_to_local(const Node& node, const CameraRay& ray, Vec2& local, Vec3& world_point) {
    const Mat4 inv = glm::inverse(node.world_matrix());
    const Vec3 o = inv * Vec4(ray.origin, 1);
    const Vec3 d = inv * Vec4(ray.direction, 0);
    if (std::abs(d.z) < 1e-9f) return false;
    const float t = -o.z / d.z;
    if (t < 0) return false;
    local = {o.x + d.x * t, o.y + d.y * t};
    world_point = node.transform_point({local.x, local.y, 0});
    return true;
}

Color multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace

UiSystem::UiSystem(World& world, std::string font_dir)
    : world_(world), fonts_(std::move(font_dir)) {
    world_.set_service<UiSystem>(this);
    if (!world_.service<UiDrawQueue>()) {
        world_.set_service<UiDrawQueue>(&own_queue_);
        owns_queue_ = true;
    }
    systems_.push_back(world_.add_system(
        Phase::Input, [this] { process_pointer(); }, system_order::kUiPointer));
    systems_.push_back(world_.add_system(
        Phase::Render, [this] { on_render(); }, system_order::kUiDrawQueue));
}

UiSystem::~UiSystem() {
    for (auto id : systems_) world_.remove_system(id);
    for (Joystick* j : joysticks_) j->detach_from_system();
    if (world_.service<UiSystem>() == this) world_.set_service<UiSystem>(nullptr);
    if (owns_queue_ && world_.service<UiDrawQueue>() == &own_queue_)
        world_.set_service<UiDrawQueue>(nullptr);
}

TexturePtr UiSystem::load_texture(const std::string& name) {
    if (auto it = textures_.find(name); it != textures_.end()) return it->second;
    // Through the renderer's picture cache (when there is one): a picture that 3D materials
    // show too is one texture.
    TexturePtr tex = engine::load_texture(world_, name);
    if (!tex) log_warning("UI: cannot load picture '" + name + "'");
    keep(name, tex);
    return tex;
}

TexturePtr UiSystem::texture_from_bytes(const std::string& name, const std::string& bytes) {
    if (auto it = textures_.find(name); it != textures_.end() && it->second) return it->second;
    TexturePtr tex = load_texture_bytes(world_, name, bytes);
    if (tex) keep(name, tex);
    return tex;
}

void UiSystem::keep(const std::string& name, TexturePtr tex) {
    // A picture of this session: its GPU copy lives as long as the session's backend, so the
    // CPU copy can go once uploaded.
    if (tex) tex->release_after_upload = true;
    textures_[name] = std::move(tex);
}

SpritePtr UiSystem::rounded_sprite() {
    if (rounded_) return rounded_;
    constexpr int kSize = 64;
    constexpr float kRadius = 32;
    std::vector<uint8_t> px(kSize * kSize * 4, 255);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float dx = x + 0.5f - kSize * 0.5f, dy = y + 0.5f - kSize * 0.5f;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float a = std::clamp(kRadius - d, 0.0f, 1.0f);  // one pixel of antialiasing
            px[(y * kSize + x) * 4 + 3] = static_cast<uint8_t>(a * 255 + 0.5f);
        }
    auto tex = std::make_shared<Texture>(kSize, kSize, std::move(px));
    tex->set_name("ui-rounded");
    rounded_ = std::make_shared<Sprite>();
    rounded_->name = "ui-rounded";
    rounded_->texture = std::move(tex);
    return rounded_;
}

void UiSystem::add_joystick(Joystick* j) {
    if (std::find(joysticks_.begin(), joysticks_.end(), j) == joysticks_.end())
        joysticks_.push_back(j);
}

void UiSystem::remove_joystick(Joystick* j) {
    std::erase(joysticks_, j);
}

void UiSystem::layout_node(Node& node, const RectTransform* parent, Vec2 parent_size, bool top) {
    if (!node.active_in_hierarchy()) return;
    RectTransform* rt = rect_of(node);
    if (rt) {
        rt->layout_queued_ = false;
        ++rects_laid_out_;
        if (top)
            rt->apply();
        else
            rt->apply_within(parent, parent_size);
    }
    // Most nodes have no controller: ask without building a list for each.
    if (node.has_component<LayoutController>())
        for (LayoutController* lc : node.get_components<LayoutController>())
            if (dynamic_cast<Component*>(lc)->enabled()) lc->layout_node();
    // After the controllers, which may size this rect; each child then needs only its own
    // fields and this size, not a walk up to the root.
    const Vec2 size = !rt ? Vec2{0, 0} : top ? rt->size() : rt->size_within(parent, parent_size);
    for (size_t i = 0; i < node.child_count(); ++i) layout_node(*node.child(i), rt, size, false);
}

const std::vector<Canvas*>& UiSystem::root_canvases() {
    if (!root_canvases_known_ || root_canvases_version_ != world_.structure_version()) {
        // The canvases on active nodes that have none above them, in tree order (depth
        // first, children in order), as a walk of the tree would find them.
        std::vector<std::pair<std::vector<size_t>, Canvas*>> found;
        for (Canvas* c : world_.cache<WorldCanvases>().all) {
            if (!c->node().active_in_hierarchy() || !c->is_root()) continue;
            std::vector<size_t> place;
            for (const Node* n = &c->node(); n; n = n->parent())
                place.push_back(n->sibling_index());
            std::reverse(place.begin(), place.end());
            found.emplace_back(std::move(place), c);
        }
        // Canvases of one node keep their order on it: the sort is stable.
        std::stable_sort(found.begin(), found.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        root_canvases_.clear();
        for (auto& [place, c] : found) root_canvases_.push_back(c);
        root_canvases_version_ = world_.structure_version();
        root_canvases_known_ = true;
    }
    return root_canvases_;
}

namespace {

bool same_screen(const Screen& a, const Screen& b) {
    return a.width == b.width && a.height == b.height && a.dpi == b.dpi &&
           a.safe_area.x == b.safe_area.x && a.safe_area.y == b.safe_area.y &&
           a.safe_area.width == b.safe_area.width && a.safe_area.height == b.safe_area.height;
}

}  // namespace

void UiSystem::queue_layout(RectTransform& rect) {
    auto queue = [this](RectTransform& r) {
        if (r.layout_queued_) return;
        r.layout_queued_ = true;
        layout_queue_.push_back(&r);
    };
    queue(rect);
    for (Node* p = rect.node().parent(); p && p->has_component<LayoutController>(); p = p->parent())
        if (RectTransform* r = rect_of(*p)) queue(*r);
}

void UiSystem::forget_layout(RectTransform& rect) {
    std::erase(layout_queue_, &rect);
    rect.layout_queued_ = false;
}

void UiSystem::layout() {
    // A copy: a layout controller could change the tree, and with it the list.
    const std::vector<Canvas*> canvases = root_canvases();
    for (Canvas* c : canvases)  // each queues its rect when its fit changed
        if (c->node().active_in_hierarchy()) c->fit_to_camera();
    // Nodes that came, went, moved or were switched, and a new screen (its size, safe
    // area and density reach layouts in many ways), lay everything out again; they are
    // rare next to frames where only a few rects change.
    const Screen& screen = world_.screen();
    if (!laid_out_once_ || laid_out_structure_ != world_.structure_version() ||
        !same_screen(laid_out_screen_, screen)) {
        lay_out_everything();
        laid_out_once_ = true;
        laid_out_structure_ = world_.structure_version();
        laid_out_screen_ = screen;
    }
    lay_out_queued();
}

void UiSystem::lay_out_everything() {
    const std::vector<Canvas*> canvases = root_canvases();
    for (Canvas* c : canvases) layout_node(c->node(), nullptr, {0, 0}, true);
    // What is left is below inactive nodes, laid out when they are switched on (a change
    // of structure), or outside every canvas.
    for (RectTransform* r : layout_queue_) r->layout_queued_ = false;
    layout_queue_.clear();
}

void UiSystem::lay_out_queued() {
    // Controllers set their children's rects while they lay out, which queues those
    // again; a few rounds settle what lies outside the subtrees laid out.
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds && !layout_queue_.empty(); ++round) {
        std::vector<RectTransform*> queued;
        queued.swap(layout_queue_);
        for (RectTransform* r : queued) {
            if (!r->layout_queued_) continue;  // laid out with an ancestor's subtree
            // Laid out when switched on; and a rect outside every canvas only by its owner.
            if (!r->node().active_in_hierarchy() || !r->node().get_component_in_parent<Canvas>()) {
                r->layout_queued_ = false;
                continue;
            }
            layout_node(r->node(), nullptr, {0, 0}, true);
        }
        std::erase_if(layout_queue_, [](RectTransform* r) { return !r->layout_queued_; });
    }
}

void UiSystem::collect_node(Node& node, Canvas* canvas, bool raycast, bool clip,
                            PixelRect clip_rect, std::vector<Entry>& out) {
    if (!node.active_in_hierarchy()) return;
    if (Canvas* c = node.get_component<Canvas>(); c && c->enabled()) canvas = c;
    if (node.get_component<GraphicRaycaster>()) raycast = true;
    if (RectMask* m = node.get_component<RectMask>(); m && m->enabled() && canvas) {
        if (Camera* cam = canvas->render_camera(); cam && rect_of(node)) {
            const auto corners = rect_of(node)->world_corners();
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            for (const Vec3& w : corners) {
                const Vec3 s = cam->world_to_screen_point(w);
                x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x),
                y1 = std::max(y1, s.y);
            }
            const PixelRect r{x0, y0, x1 - x0, y1 - y0};
            clip_rect = clip ? intersect(clip_rect, r) : r;
            clip = true;
        }
    }
    for (Graphic* g : node.get_components<Graphic>()) {
        if (!g->enabled()) continue;
        out.push_back({g, canvas, canvas ? canvas->render_camera() : nullptr,
                       canvas ? canvas->effective_sorting_order() : 0, raycast, clip, clip_rect});
    }
    for (Node* child : node.children()) collect_node(*child, canvas, raycast, clip, clip_rect, out);
}

std::vector<UiSystem::Entry> UiSystem::collect() {
    std::vector<Entry> out;
    const std::vector<Canvas*> canvases = root_canvases();
    for (Canvas* c : canvases)
        if (c->enabled()) collect_node(c->node(), c, false, false, {}, out);
    return out;
}

std::vector<UiRaycastHit> UiSystem::raycast_all(Vec2 p) {
    struct Ranked {
        UiRaycastHit hit;
        float camera_depth;
        size_t index;
    };
    std::vector<Ranked> hits;
    const std::vector<Entry> entries = collect();
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (!e.raycastable || !e.camera || !e.graphic->raycast_target) continue;
        if (e.clip && !(p.x >= e.clip_rect.x && p.y >= e.clip_rect.y &&
                        p.x <= e.clip_rect.x + e.clip_rect.width &&
                        p.y <= e.clip_rect.y + e.clip_rect.height))
            continue;
        const Node& n = e.graphic->node();
        if (!CanvasGroup::blocks_raycasts_of(n)) continue;
        Vec2 local;
        Vec3 world_point;
        if (!ray_to_local(n, e.camera->screen_point_to_ray(p), local, world_point)) continue;
        if (!e.graphic->hit_test(local)) continue;
        hits.push_back({{e.graphic, e.canvas, e.sorting_order, world_point}, e.camera->depth, i});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Ranked& a, const Ranked& b) {
        if (a.camera_depth != b.camera_depth) return a.camera_depth > b.camera_depth;
        if (a.hit.sorting_order != b.hit.sorting_order)
            return a.hit.sorting_order > b.hit.sorting_order;
        return a.index > b.index;
    });
    std::vector<UiRaycastHit> out;
    for (auto& h : hits) out.push_back(h.hit);
    return out;
}

void UiSystem::build_draw_items(UiDrawQueue& queue) {
    UiMesh mesh;
    for (const Entry& e : collect()) {
        if (!e.camera) continue;
        Graphic& g = *e.graphic;
        Node& n = g.node();
        const float alpha = CanvasGroup::alpha_of(n) * g.alpha_multiplier();
        if (alpha <= 0.001f) continue;
        mesh.clear();
        g.populate(mesh);
        if (mesh.indices.empty()) continue;
        const Mat4 m = n.world_matrix();
        const Color tint = g.state_tint();
        UIEffect* effect = n.get_component<UIEffect>();
        auto emit = [&](Vec2 offset, const Color* flat) {
            UiDrawItem item;
            item.camera = e.camera;
            item.sorting_order = e.sorting_order;
            item.texture = g.main_texture();
            item.grey =
                effect && effect->enabled() ? std::clamp(effect->effect_factor, 0.0f, 1.0f) : 0;
            item.clip = e.clip;
            item.clip_rect = e.clip_rect;
            item.vertices.reserve(mesh.vertices.size());
            // A half-pixel position would blur the glyphs across two pixels: move the
            // whole mesh so that its first corner lands on a pixel corner.
            Vec3 snap{0, 0, 0};
            if (g.pixel_snap()) {
                const Vec3 first = m * Vec4(mesh.vertices.front().position + offset, 0, 1);
                const Vec3 s = e.camera->world_to_screen_point(first);
                snap = e.camera->screen_to_world_point({std::round(s.x), std::round(s.y), s.z}) -
                       first;
            }
            for (const UiMeshVertex& v : mesh.vertices) {
                Color c = flat ? Color{flat->r, flat->g, flat->b, flat->a * v.color.a}
                               : multiply(v.color, tint);
                c.a *= alpha;
                const Vec3 w = Vec3(m * Vec4(v.position + offset, 0, 1)) + snap;
                item.vertices.push_back({w, v.uv, c});
            }
            item.indices = mesh.indices;
            queue.items.push_back(std::move(item));
        };
        if (Shadow* s = n.get_component<Shadow>(); s && s->enabled()) emit(s->distance, &s->color);
        emit({0, 0}, nullptr);
    }
}

void UiSystem::on_render() {
    const Renderer* r = world_.service<Renderer>();
    const bool drawing = !r || r->drawing();
    // A session that draws nothing lays out once a frame, in the input phase: nothing reads
    // the rects between here and the next frame's layout but pointer input, which lays out
    // first, and code that needs a rect mid-frame lays out its own chain (apply_chain).
    if (drawing) layout();
    UiDrawQueue* q = world_.service<UiDrawQueue>();
    if (!q) return;
    // The queue holds this frame's items only: without a renderer to take them (a test
    // world) the last frame's would pile up.
    q->items.clear();
    if (!drawing) return;
    build_draw_items(*q);
}

PointerHandler* UiSystem::live(const Target& t) const {
    auto node = t.node.lock();
    if (!node || node->is_destroyed() || !node->active_in_hierarchy()) return nullptr;
    for (PointerHandler* h : node->get_components<PointerHandler>())
        if (h == t.handler) return t.handler;
    return nullptr;
}

namespace {

// The first component on the node or above that wants `what` (press or drag).
template <class Want>
std::pair<Node*, PointerHandler*> find_handler(Node* from, Want want) {
    for (Node* n = from; n; n = n->parent())
        for (PointerHandler* h : n->get_components<PointerHandler>())
            if (dynamic_cast<Component*>(h)->is_active_and_enabled() && want(*h)) return {n, h};
    return {nullptr, nullptr};
}

}  // namespace

void UiSystem::process_pointer() {
    Input& in = world_.input();
    const Vec2 p = in.pointer_position();
    layout();
    if (in.pointer_down()) {
        press_ = drag_ = {};
        dragging_ = false;
        pressing_ = true;
        press_position_ = last_position_ = p;
        const auto hits = raycast_all(p);
        if (!hits.empty()) {
            Node* hit = &hits.front().graphic->node();
            auto [pn, ph] =
                find_handler(hit, [](const PointerHandler& h) { return h.wants_press(); });
            auto [dn, dh] =
                find_handler(hit, [](const PointerHandler& h) { return h.wants_drag(); });
            if (ph) press_ = {pn->ref(), ph};
            if (dh) drag_ = {dn->ref(), dh};
            if (ph) ph->on_pointer_down({p, {0, 0}, p, hits.front().canvas->render_camera()});
        }
    }
    auto event_for = [&](const Target& t, Vec2 delta) {
        Camera* cam = nullptr;
        if (auto n = t.node.lock())
            if (Canvas* c = n->get_component_in_parent<Canvas>()) cam = c->render_camera();
        return PointerEvent{p, delta, press_position_, cam};
    };
    if (pressing_ && p != last_position_) {
        const Vec2 delta = p - last_position_;
        if (!dragging_ && glm::length(p - press_position_) >= kDragThreshold) {
            if (PointerHandler* d = live(drag_)) {
                dragging_ = true;
                d->on_begin_drag(event_for(drag_, delta));
            }
        }
        if (dragging_)
            if (PointerHandler* d = live(drag_)) d->on_drag(event_for(drag_, delta));
        last_position_ = p;
    }
    if (pressing_ && in.pointer_up()) {
        pressing_ = false;
        PointerHandler* ph = live(press_);
        if (ph) ph->on_pointer_up(event_for(press_, {0, 0}));
        if (dragging_)
            if (PointerHandler* d = live(drag_)) d->on_end_drag(event_for(drag_, {0, 0}));
        // A click needs the release over the pressed handler, and no drag taken by another.
        const bool dragged_elsewhere = dragging_ && drag_.handler != press_.handler;
        if (ph && live(press_) && !dragged_elsewhere) {
            const auto hits = raycast_all(p);
            if (!hits.empty()) {
                auto [n, h] = find_handler(&hits.front().graphic->node(),
                                           [](const PointerHandler& x) { return x.wants_press(); });
                if (h == ph) ph->on_pointer_click(event_for(press_, {0, 0}));
            }
        }
        press_ = drag_ = {};
        dragging_ = false;
    }
    const auto sticks = joysticks_;
    for (Joystick* j : sticks) j->poll(in);
}

}  // namespace engine
