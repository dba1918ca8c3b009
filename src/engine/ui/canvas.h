#pragma once
// Canvases, the canvas scaler and canvas groups.
//
// A root canvas (one with no canvas above it) with a render camera covers that camera's
// view: it is placed `plane_distance` world units in front of the camera, turned like the
// camera, sized to the camera's pixel size divided by the scaler's factor, and scaled so
// that its height fills the view. With the game's reference resolution and an orthographic
// camera fitted to it, that is 100 canvas units per world unit. A root canvas without a
// camera is a world-space canvas: its node and rect transform are left as they are.
//
// A nested canvas draws with its parent's sorting order unless it overrides sorting.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/node.h"

namespace engine {

class Camera;
class Canvas;

// Every canvas of a world from its created hook to its destroyed one (World::cache), so
// that the UI finds the root canvases without walking the whole tree.
struct WorldCanvases {
    std::vector<Canvas*> all;
};

class Canvas : public Component {
  public:
    // Path of the camera node: from the world's roots ("UICamera"), or relative to this
    // node when it starts with "./" or "../". Resolved lazily, so the camera may come later.
    std::string camera_path;
    float plane_distance = 10;  // world units in front of the camera
    bool override_sorting = false;
    int sorting_order = 0;  // higher draws later (on top) and is hit first

    void set_render_camera(Camera* camera);
    // This canvas's camera, or its root canvas's for a nested one (nullptr when none).
    Camera* render_camera() const;
    bool is_root() const { return parent_canvas() == nullptr; }
    Canvas* parent_canvas() const;
    Canvas& root_canvas();
    // The order its graphics draw with: its own when root or overriding, else its parent's.
    int effective_sorting_order() const;
    // Canvas pixels per canvas unit on screen (the scaler's factor at the root; 1 without).
    float scale_factor() const;

    // Places, sizes and scales a root canvas over its camera's view (see above).
    void fit_to_camera();

  protected:
    void on_created() override;
    void on_destroy() override;

  private:
    // What the last fit_to_camera() wrote, to know when there is nothing to do.
    struct Fit {
        Vec2 size;
        Vec3 position;
        Quat rotation;
        Vec3 local_scale;
        uint64_t transform_version;
    };
    std::optional<Fit> fitted_;
    mutable NodeRef camera_node_;
};

enum class CanvasScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

// Sets the root canvas's scale factor from the screen size.
class CanvasScaler : public Component {
  public:
    CanvasScaleMode mode = CanvasScaleMode::ScaleWithScreenSize;
    Vec2 reference_resolution{720, 1280};  // pixels the layout is made for
    // 0 matches the width, 1 the height, in between blends them (in log space).
    float match_width_or_height = 0;
    float constant_scale_factor = 1;  // for ConstantPixelSize

    // Canvas scale factor for a screen of `width` x `height` pixels (> 0).
    float scale_factor_for(float width, float height) const;
};

// Alpha and input switches for a subtree. Nested groups multiply their alpha and AND their
// switches, unless a group ignores its parents.
class CanvasGroup : public Component {
  public:
    float alpha = 1;              // 0..1
    bool interactable = true;     // widgets below take input
    bool blocks_raycasts = true;  // graphics below can be hit at all
    bool ignore_parent_groups = false;

    // The combined effect of every enabled group on `node` and above.
    static float alpha_of(const Node& node);
    static bool interactable_of(const Node& node);
    static bool blocks_raycasts_of(const Node& node);
};

// Resolves a node path: absolute from the world's roots, or relative to `from` when it
// starts with "./" or "../" ("../Fill" is a sibling named Fill). nullptr when not found.
Node* resolve_node_path(Node& from, const std::string& path);

}  // namespace engine
