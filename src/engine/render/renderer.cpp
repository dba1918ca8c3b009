/*
 * Turns the world's current state into one frame description and hands it to a backend. Building
 * follows a fixed order: the light and active renderers are found, shadow casters are gathered,
 * the cameras not reserved for shadows collect, cull and sort their items, and queued UI is then
 * merged with the blended items of cameras that canvases use. UI passes hold plain pointers into
 * frame_ and ui_items_, so both must stay untouched until the backend has drawn. With drawing off,
 * the frame and stats are emptied and the UI queue is still drained.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <array>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/core/system_order.h"
#include "engine/core/world.h"
#include "engine/render/light.h"

namespace engine {

namespace {

// Frustum planes (a, b, c, d with a point inside when a*x + b*y + c*z + d >= 0) of a
// GL clip-space view-projection.
std::array<Vec4, 6> frustum_planes(const Mat4& m) {
    // glm indexes by column first, so these gather the matrix rows. A point is inside the clip
    // volume when -w <= x <= w, and likewise for y and z, which makes each plane the w row plus or
    // minus another row. For an identity matrix r3 + r0 is (1, 0, 0, 1), meaning x >= -1. The
    // planes are not normalised, so just the sign of a result is meaningful, not its distance.
    Vec4 r0{m[0][0], m[1][0], m[2][0], m[3][0]}, r1{m[0][1], m[1][1], m[2][1], m[3][1]},
        r2{m[0][2], m[1][2], m[2][2], m[3][2]}, r3{m[0][3], m[1][3], m[2][3], m[3][3]};
    return {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
}

bool outside(const std::array<Vec4, 6>& planes, const Bounds& b) {
    // Empty bounds have no usable corners, so such an item counts as visible rather than being
    // culled.
    if (b.empty()) return false;
    for (const Vec4& p : planes) {
        // The corner farthest along the plane normal.
        Vec3 v{p.x >= 0 ? b.max.x : b.min.x, p.y >= 0 ? b.max.y : b.min.y,
               p.z >= 0 ? b.max.z : b.min.z};
        // If even the farthest corner is behind one plane, the whole box is. The test is
        // conservative: a box near a frustum edge can miss the view and still pass, which costs a
        // draw but loses nothing visible.
        if (p.x * v.x + p.y * v.y + p.z * v.z + p.w < 0) return true;
    }
    return false;
}

void collect_renderers(Node& node, std::vector<RenderComponent*>& out) {
    // An inactive node ends the descent, so its whole subtree is skipped. Parents are listed
    // before their children, and this order later settles ties between blended items.
    if (!node.active_in_hierarchy()) return;
    for (RenderComponent* r : node.get_components<RenderComponent>())
        if (r->enabled()) out.push_back(r);
    for (Node* child : node.children()) collect_renderers(*child, out);
}

// A frame has room for one light, so the search stops at the first enabled one, going through the
// roots in order.
Light* find_light(World& world) {
    for (Node* root : world.root_nodes())
        for (Light* l : root->get_components_in_children<Light>())
            if (l->enabled()) return l;
    return nullptr;
}

ViewInfo view_of(const Camera& cam) {
    const Node& n = cam.node();
    return {&cam, n.position(), n.forward(), n.up(), n.right(), cam.orthographic};
}

bool in_mask(LayerMask mask, int layer) {
    // The range test must come before the shift, because shifting a 32-bit value by a negative
    // count or by 32 and more is undefined. Layer 3 tests the bit with value 8.
    return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0;
}

}  // namespace

bool CameraStats::drew(const Node& n) const {
    return std::find(drawn.begin(), drawn.end(), &n) != drawn.end();
}

int FrameStats::total_draw_calls() const {
    int n = 0;
    for (const CameraStats& c : cameras) n += c.draw_calls;
    return n;
}

const CameraStats* FrameStats::camera(std::string_view node_name) const {
    for (const CameraStats& c : cameras)
        if (c.name == node_name) return &c;
    return nullptr;
}

Renderer::Renderer(World& world, std::unique_ptr<RenderBackend> backend,
                   const std::string& font_dir)
    : world_(world), backend_(std::move(backend)) {
    // Replacing a null backend here lets the rest of the class use backend_ without checking it.
    if (!backend_) backend_ = std::make_unique<HeadlessBackend>();
    world_.set_service<Renderer>(this);
    fonts_.add_default_fonts(font_dir);
    world_.set_service<FontAtlas>(&fonts_);
    world_.set_service<TextureCache>(&textures_);
    system_ = world_.add_system(
        Phase::Render, [this] { render(); }, system_order::kRenderer);
}

Renderer::~Renderer() {
    // The system's callback captures this object, so it has to be gone before the members are
    // destroyed.
    world_.remove_system(system_);
    // Each service is withdrawn only if it is still this renderer's: another renderer may have
    // registered in the same world since, and its entry must survive.
    if (world_.service<Renderer>() == this) world_.set_service<Renderer>(nullptr);
    if (world_.service<FontAtlas>() == &fonts_) world_.set_service<FontAtlas>(nullptr);
    if (world_.service<TextureCache>() == &textures_) world_.set_service<TextureCache>(nullptr);
}

void Renderer::set_drawing(bool on) {
    world_.set_drawn(on);
}

bool Renderer::drawing() const {
    return world_.drawn();
}

void Renderer::render() {
    if (!world_.drawn()) {
        frame_ = FrameData{};
        stats_ = FrameStats{};
        stats_.frame = world_.time().frame_count;
        // Items left in the queue would pile up while drawing is off and all appear in the first
        // frame after it is turned on again.
        if (UiDrawQueue* queue = world_.service<UiDrawQueue>()) queue->items.clear();
        return;
    }
    build_frame();
    backend_->render(frame_);
}

void Renderer::build_shadow(const Light* light, const std::vector<RenderComponent*>& renderers,
                            const std::vector<Camera*>& cameras) {
    ShadowPass& sp = frame_.shadow;
    // Returning early leaves the pass disabled, because build_frame has just reset frame_ to its
    // defaults.
    if (!light || !light->shadows) return;
    const Camera* shadow_cam = nullptr;
    for (const Camera* c : cameras)
        if (c->shadow_map) {
            shadow_cam = c;
            break;
        }
    // A shadow camera decides by its own culling mask what casts; without one, the layer named
    // "CastShadow" does. An index of 5 gives the mask 32, and the max keeps a negative index from
    // becoming an undefined shift.
    LayerMask mask = shadow_cam ? shadow_cam->culling_mask
                                : (1u << std::max(0, world_.layers().index("CastShadow")));
    ViewInfo view;
    if (shadow_cam) view = view_of(*shadow_cam);
    // The null camera marks the shadow pass for collectors, while the position and axes of a
    // shadow camera, if there is one, stay in place for geometry that faces the viewer.
    view.camera = nullptr;
    for (RenderComponent* r : renderers) {
        // Blended renderers (lines, particles, text) never cast: skip building their meshes.
        const MaterialPtr& m = r->shared_material();
        // A renderer with no material goes on to collect, since make_item supplies an
        // opaque-or-not decision of its own through the fallback material.
        if (m && m->transparent()) continue;
        if (in_mask(mask, r->node().layer())) r->collect(view, sp.casters);
    }
    // Only opaque geometry casts, and with a shadow camera only what lies in its view.
    std::array<Vec4, 6> planes{};
    if (shadow_cam) planes = frustum_planes(shadow_cam->view_projection());
    // Collected items are checked again, as an item's material need not be the renderer's shared
    // one. Dropping null meshes here is also what lets the bounds loop below dereference d.mesh
    // unchecked.
    std::erase_if(sp.casters, [&](const DrawItem& d) {
        if (!d.material || d.material->transparent() || !d.mesh || d.mesh->indices.empty())
            return true;
        return shadow_cam && outside(planes, d.mesh->bounds.transformed(d.model));
    });
    if (sp.casters.empty()) return;

    if (shadow_cam) {
        sp.view_projection = shadow_cam->view_projection();
    } else {
        // Fit an orthographic box along the light around every caster and a margin of
        // ground below them, where their shadows land.
        Bounds world_bounds;
        for (const DrawItem& d : sp.casters)
            world_bounds.encapsulate(d.mesh->bounds.transformed(d.model));
        Vec3 dir = light->direction();
        // An up vector almost parallel to the view direction gives lookAt a degenerate cross
        // product, so a light within about 8 degrees of vertical uses the forward axis instead.
        Vec3 up = std::abs(dir.y) > 0.99f ? kForward : kUp;
        Vec3 centre = world_bounds.center();
        // Half the diagonal is the radius of a sphere around all casters, and the small addition
        // keeps it above zero. Casters filling a 2 by 2 by 1 box have a diagonal of 3, so radius
        // is 1.51 and reach 4.53.
        float radius = glm::length(world_bounds.size()) * 0.5f + 0.01f;
        float reach = radius * 3;  // shadows fall up to this far from the casters
        // The eye sits three radii before the centre, so the casters lie between two and four
        // radii deep. The far plane at nine radii leaves five behind them for the ground that
        // receives the shadows.
        Mat4 view_m = glm::lookAtLH(centre - dir * reach, centre, up);
        Mat4 proj = glm::orthoLH_NO(-reach, reach, -reach, reach, 0.01f, reach * 3);
        sp.view_projection = proj * view_m;
    }
    sp.enabled = true;
    sp.resolution = std::clamp(light->shadow_resolution, 64, 4096);
    sp.strength = std::clamp(light->shadow_strength, 0.0f, 1.0f);
    sp.bias = light->shadow_bias;
}

void Renderer::build_frame() {
    // Starting from defaults matters: a missing light, a skipped shadow pass and a dropped camera
    // are all expressed by leaving fields as they are here.
    frame_ = FrameData{};
    stats_ = FrameStats{};
    stats_.frame = world_.time().frame_count;
    frame_.screen_width = world_.screen().width;
    frame_.screen_height = world_.screen().height;

    Light* light = find_light(world_);
    if (light)
        frame_.light = {true,           light->direction(), light->color, light->intensity,
                        light->ambient, light->ground()};

    std::vector<RenderComponent*> renderers;
    for (Node* root : world_.root_nodes()) collect_renderers(*root, renderers);
    std::vector<Camera*> cameras = Camera::all(world_);
    build_shadow(light, renderers, cameras);
    stats_.shadows = frame_.shadow.enabled;
    stats_.shadow_casters = static_cast<int>(frame_.shadow.casters.size());

    // The cameras that draw canvases this frame: their blended items join the UI order.
    UiDrawQueue* queue = world_.service<UiDrawQueue>();
    std::vector<const Camera*> canvas_cameras;
    if (queue)
        for (const UiDrawItem& item : queue->items)
            if (item.camera && std::find(canvas_cameras.begin(), canvas_cameras.end(),
                                         item.camera) == canvas_cameras.end())
                canvas_cameras.push_back(item.camera);
    // Holds an index instead of a pointer because frame_.ui_meshes still grows while cameras are
    // processed, and growth can move its elements.
    struct UiMesh {
        size_t index;  // into frame_.ui_meshes
        const Camera* camera;
    };
    std::vector<UiMesh> ui_meshes;

    std::vector<DrawItem> items;
    for (Camera* cam : cameras) {
        if (cam->shadow_map) continue;
        if (cam->target_texture) cam->target_texture->set_render_target(true);
        CameraPass pass;
        pass.camera = cam;
        pass.name = cam->node().name();
        pass.view = cam->view_matrix();
        pass.projection = cam->projection_matrix();
        pass.position = cam->node().position();
        pass.target = cam->target_texture;
        pass.target_width = cam->target_width();
        pass.target_height = cam->target_height();
        pass.x = static_cast<int>(cam->pixel_x());
        pass.y = static_cast<int>(cam->pixel_y());
        pass.width = static_cast<int>(cam->pixel_width());
        pass.height = static_cast<int>(cam->pixel_height());
        pass.clear = cam->clear;
        pass.background = cam->background_color;
        if (cam->fog && cam->fog_end > cam->fog_start)
            pass.fog = {true, cam->fog_color, std::max(0.0f, cam->fog_start), cam->fog_end};
        // A camera without any pixels gets neither a pass nor a stats entry, so looking it up by
        // name in the stats yields nullptr.
        if (pass.width <= 0 || pass.height <= 0) continue;

        ViewInfo view = view_of(*cam);
        // The vector is reused between cameras to keep its capacity; clearing also discards the
        // moved-from items of the previous camera.
        items.clear();
        for (RenderComponent* r : renderers)
            if (in_mask(cam->culling_mask, r->node().layer())) r->collect(view, items);
        auto planes = frustum_planes(pass.projection * pass.view);
        for (DrawItem& d : items) {
            if (!d.mesh || d.mesh->indices.empty()) continue;
            if (!d.material) continue;
            Bounds wb = d.mesh->bounds.transformed(d.model);
            if (outside(planes, wb)) continue;
            // Depth is taken at the centre of the bounds, not at the nearest point, so large
            // overlapping blended items are ordered by their middles.
            d.view_depth = (pass.view * Vec4(wb.center(), 1)).z;
            (d.material->transparent() ? pass.transparent : pass.opaque).push_back(std::move(d));
        }
        // Near items go first so that the depth test can reject what they hide. Equal depths may
        // end up in either order.
        std::sort(pass.opaque.begin(), pass.opaque.end(),
                  [](const DrawItem& a, const DrawItem& b) { return a.view_depth < b.view_depth; });
        // Sorting order decides first, then the material's queue, then distance. With equal
        // queues, items of order 0 at depths 2 and 9 and one of order 1 at depth 20 are drawn as
        // 9, 2, 20. The stable sort keeps full ties in collection order, so they do not swap from
        // frame to frame.
        std::stable_sort(pass.transparent.begin(), pass.transparent.end(),
                         [](const DrawItem& a, const DrawItem& b) {
                             if (a.sorting_order != b.sorting_order)
                                 return a.sorting_order < b.sorting_order;
                             if (a.material->render_queue != b.material->render_queue)
                                 return a.material->render_queue < b.material->render_queue;
                             return a.view_depth > b.view_depth;  // far first
                         });
        const bool draws_canvases =
            std::find(canvas_cameras.begin(), canvas_cameras.end(), cam) != canvas_cameras.end();
        const size_t first_ui_mesh = ui_meshes.size();
        if (draws_canvases) {
            for (DrawItem& d : pass.transparent) {
                // The current size is the slot the item is about to take, so the index must be
                // recorded before the push.
                ui_meshes.push_back({frame_.ui_meshes.size(), cam});
                frame_.ui_meshes.push_back(std::move(d));
            }
            pass.transparent.clear();
        }
        CameraStats cs;
        cs.camera = cam;
        cs.name = pass.name;
        // Blended items moved to the UI list are added after these, so a camera's draw count stays
        // the same whether or not a canvas uses it.
        for (const auto* list : {&pass.opaque, &pass.transparent})
            for (const DrawItem& d : *list) cs.drawn.push_back(d.node);
        for (size_t i = first_ui_mesh; i < ui_meshes.size(); ++i)
            cs.drawn.push_back(frame_.ui_meshes[ui_meshes[i].index].node);
        cs.draw_calls = static_cast<int>(cs.drawn.size());
        stats_.cameras.push_back(std::move(cs));
        frame_.cameras.push_back(std::move(pass));
    }

    // UI items: taken from the queue so the UI layer starts the next frame empty.
    ui_items_.clear();
    if (queue) {
        // The items move into a member because the UI passes point at them, and they must outlive
        // this function until the backend has finished.
        ui_items_ = std::move(queue->items);
        // A moved-from vector is valid but its content is unspecified, so the clear is what
        // guarantees an empty queue.
        queue->items.clear();
    }
    std::stable_sort(
        ui_items_.begin(), ui_items_.end(),
        [](const UiDrawItem& a, const UiDrawItem& b) { return a.sorting_order < b.sorting_order; });
    auto target_of = [this](UiPass& up, const Camera* cam) {
        if (cam) {
            up.view_projection = cam->view_projection();
            up.target = cam->target_texture;
            up.target_width = cam->target_width();
            up.target_height = cam->target_height();
            up.x = static_cast<int>(cam->pixel_x());
            up.y = static_cast<int>(cam->pixel_y());
            up.width = static_cast<int>(cam->pixel_width());
            up.height = static_cast<int>(cam->pixel_height());
        } else {
            // No camera: vertices are screen pixels.
            up.target_width = up.width = frame_.screen_width;
            up.target_height = up.height = frame_.screen_height;
            // The origin is the bottom left corner: on an 800 by 600 screen, (0, 0) maps to (-1,
            // -1) in clip space and (400, 300) to the centre.
            up.view_projection = glm::ortho(0.0f, static_cast<float>(up.width), 0.0f,
                                            static_cast<float>(up.height), -1.0f, 1.0f);
        }
    };
    // Mesh items keep their camera's order (by sorting order, far first) and go before the
    // canvas items of the same sorting order.
    std::stable_sort(ui_meshes.begin(), ui_meshes.end(), [this](const UiMesh& a, const UiMesh& b) {
        return frame_.ui_meshes[a.index].sorting_order < frame_.ui_meshes[b.index].sorting_order;
    });
    size_t next_mesh = 0;
    // next_mesh carries over between calls, so both sorted lists are merged in one sweep and each
    // mesh is emitted once. Meshes of orders 0 and 2 with canvas items of orders 1 and 2 come out
    // as mesh 0, item 1, mesh 2, item 2.
    auto add_meshes_below = [&](int order, bool all) {
        for (; next_mesh < ui_meshes.size(); ++next_mesh) {
            const DrawItem& d = frame_.ui_meshes[ui_meshes[next_mesh].index];
            if (!all && d.sorting_order > order) break;
            UiPass up;
            // Taking an address is fine from here on, since frame_.ui_meshes no longer grows once
            // the camera loop is over.
            up.mesh_item = &d;
            target_of(up, ui_meshes[next_mesh].camera);
            frame_.ui.push_back(up);
        }
    };
    for (const UiDrawItem& item : ui_items_) {
        if (item.vertices.empty() || item.indices.empty()) continue;
        add_meshes_below(item.sorting_order, false);
        UiPass up;
        up.item = &item;
        target_of(up, item.camera);
        frame_.ui.push_back(up);
    }
    // Emits the meshes above the last canvas item, or all of them if no canvas item had geometry;
    // the order argument is ignored when `all` is set.
    add_meshes_below(0, true);
    // Mesh passes are left out because their cameras' draw calls already include them.
    stats_.ui_items = static_cast<int>(
        std::count_if(frame_.ui.begin(), frame_.ui.end(), [](const UiPass& p) { return p.item; }));
}

}  // namespace engine
