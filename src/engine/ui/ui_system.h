#pragma once
// The UI system: a world service (world.service<UiSystem>()) that each frame lays out every
// canvas, delivers pointer events, feeds the on-screen joysticks, and in Phase::Render at
// order -10 fills the world's UiDrawQueue. It owns the fonts and a texture cache.
//
// The owner (the app or a test) creates it after the world and destroys it before; it adds
// its systems and sets itself and a UiDrawQueue (its own unless one is already set) as
// services, and removes all of that again when destroyed.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/render/ui_batch.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer.h"
#include "engine/ui/text_layout.h"

namespace engine {

class RectTransform;

class Canvas;
class Joystick;

// Marks a canvas whose graphics can be hit by pointer raycasts (nested canvases inherit it).
class GraphicRaycaster : public Component {};

// Clips the graphics below it to its rect, on screen and for raycasts (a scroll viewport).
class RectMask : public Component {};

// Something that sizes or places rects (layout groups, fitters, the safe area): called for
// its node during the layout pass, before the node's children are laid out.
class LayoutController {
  public:
    virtual ~LayoutController() = default;
    virtual void layout_node() = 0;
};

struct UiRaycastHit {
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;  // the graphic's nearest canvas
    int sorting_order = 0;
    Vec3 world_point{0, 0, 0};
};

class UiSystem {
  public:
    explicit UiSystem(World& world, std::string font_dir = FontLibrary::default_font_dir());
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    World& world() { return world_; }
    FontLibrary& fonts() { return fonts_; }

    // A picture by asset name through the world's asset source and the renderer's picture
    // cache (when there is one), kept for the session. nullptr (with a warning) when it is
    // missing or does not decode.
    TexturePtr load_texture(const std::string& asset_name);
    // The cached picture of `asset_name`, else `bytes` decoded and cached under it (a load
    // that read the bytes itself, through the resource manager); nullptr when they do not
    // decode.
    TexturePtr texture_from_bytes(const std::string& asset_name, const std::string& bytes);
    // The built-in white antialiased disc used for rounded rectangles, sliced with
    // kRoundedBorder (pixels: left, bottom, right, top).
    SpritePtr rounded_sprite();
    static constexpr Vec4 kRoundedBorder{31, 31, 31, 31};

    // Lays out what changed since the last pass, now (the frame does it in its input and
    // render phases): the rects queued by their setters (see RectTransform), every canvas
    // when the tree's structure or the screen changed, and the root canvases refitted to
    // their cameras. An unchanged tree costs no walk.
    void layout();
    // Queues `rect`'s subtree for the next pass, with each ancestor in an unbroken chain of
    // layout controllers above it (they read their children's sizes).
    void queue_layout(RectTransform& rect);
    // A destroyed rect leaves the queue.
    void forget_layout(RectTransform& rect);
    // Rects laid out by the layout passes so far (what a pass cost, for tests and tools).
    uint64_t rects_laid_out() const { return rects_laid_out_; }
    // Every raycast-able graphic under a screen point, topmost first: by camera depth, then
    // canvas sorting order, then drawing order. Groups that do not block raycasts, masks
    // and graphics with raycast_target off are skipped.
    std::vector<UiRaycastHit> raycast_all(Vec2 screen_point);
    bool is_pointer_over_ui(Vec2 screen_point) { return !raycast_all(screen_point).empty(); }
    // Builds the draw items of every canvas into `queue` (appends).
    void build_draw_items(UiDrawQueue& queue);

    void add_joystick(Joystick* j);
    void remove_joystick(Joystick* j);

  private:
    struct Entry {
        Graphic* graphic;
        Canvas* canvas;
        Camera* camera;
        int sorting_order;
        bool raycastable;
        bool clip;
        PixelRect clip_rect;
    };
    void keep(const std::string& name, TexturePtr tex);
    std::vector<Entry> collect();
    void collect_node(Node& node, Canvas* canvas, bool raycast, bool clip, PixelRect clip_rect,
                      std::vector<Entry>& out);
    // Lays out `node` and its subtree, top down. `parent` is the rect of the node's parent
    // with its size, known from the step above (null: no parent rect); `top` marks the first
    // node of the walk, whose parent is not known yet.
    void layout_node(Node& node, const RectTransform* parent, Vec2 parent_size, bool top);
    // The root canvases in tree order, kept while the world's structure stays the same.
    const std::vector<Canvas*>& root_canvases();
    void process_pointer();
    void on_render();

    World& world_;
    FontLibrary fonts_;
    UiDrawQueue own_queue_;
    bool owns_queue_ = false;
    std::vector<World::SystemId> systems_;
    std::map<std::string, TexturePtr> textures_;
    SpritePtr rounded_;
    std::vector<Joystick*> joysticks_;
    void lay_out_everything();
    void lay_out_queued();
    std::vector<RectTransform*> layout_queue_;
    uint64_t laid_out_structure_ = 0;  // the structure version of the last whole layout
    bool laid_out_once_ = false;
    Screen laid_out_screen_;
    uint64_t rects_laid_out_ = 0;
    std::vector<Canvas*> root_canvases_;
    uint64_t root_canvases_version_ = 0;
    bool root_canvases_known_ = false;

    // The press in progress.
    struct Target {
        NodeRef node;
        PointerHandler* handler = nullptr;  // compared, never used once its node is gone
    };
    PointerHandler* live(const Target& t) const;
    Target press_, drag_;
    bool pressing_ = false, dragging_ = false;
    Vec2 press_position_{0, 0}, last_position_{0, 0};
};

}  // namespace engine
