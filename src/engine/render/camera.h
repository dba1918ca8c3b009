#pragma once
// Cameras: a component that draws the world as seen from its node. The camera looks along
// its node's +Z with +Y up and +X right (the engine's left-handed frame); node scale is
// ignored. Cameras draw in ascending `depth`; each draws the nodes whose layer is in its
// culling mask, into the screen or into `target_texture`.
//
// Coordinate spaces used by the conversions:
//   world     metres.
//   viewport  x, y in 0..1 across the camera's view, origin bottom-left; z is the distance
//             in world units in front of the camera along its forward axis.
//   screen    pixels of the camera's target (the screen or its render texture), origin
//             bottom-left, y up; z as for viewport. The camera's `viewport` rect places
//             its view inside the target.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace engine {

class World;

// What the camera does to its target before it draws.
enum class CameraClear {
    SolidColor = 0,  // clear colour and depth to `background_color`
    DepthOnly = 1,   // keep the colour drawn by earlier cameras, clear depth
    Nothing = 2,     // keep both
};

// A part of the target in fractions of its size (0..1), origin bottom-left.
struct ViewRect {
    float x = 0, y = 0, width = 1, height = 1;
};

// A half-line: origin and a unit direction.
struct CameraRay {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};
    Vec3 point_at(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
  public:
    // Projection ---------------------------------------------------------------------
    bool orthographic = false;
    float field_of_view = 60;     // perspective: vertical angle, degrees
    float orthographic_size = 5;  // orthographic: half the view's height, world units
    float near_clip = 0.3f;       // metres in front of the camera, > 0
    float far_clip = 1000;        // metres, > near_clip

    // Drawing ------------------------------------------------------------------------
    CameraClear clear = CameraClear::SolidColor;
    Color background_color{0.19f, 0.30f, 0.47f, 1};
    LayerMask culling_mask = kAllLayers;  // bit (1 << layer index) per drawn layer
    float depth = 0;                      // lower draws first
    ViewRect viewport;                    // where in the target it draws
    // Draws into this texture (a render target) instead of the screen when set. The
    // texture's size is the target size; the camera marks it as a render target.
    TexturePtr target_texture;
    // The game's main camera; `Camera::main` returns the first enabled one.
    bool is_main = false;
    // A shadow camera: not drawn as a view; its pose, orthographic size and culling mask
    // (set it to the "CastShadow" layer) define the light's shadow map.
    bool shadow_map = false;
    // Distance fog: what the camera draws fades into `fog_color` from `fog_start` to
    // `fog_end` metres away, so the far edge of the world melts into the sky. Materials
    // with "_Fog" 0 (a sky) stay clear; the UI layer never fogs.
    bool fog = false;
    Color fog_color{0.66f, 0.86f, 0.97f, 1};
    float fog_start = 40;
    float fog_end = 120;

    // The first active and enabled camera flagged main, in tree order; nullptr if none.
    static Camera* main(World& world);
    // Every active and enabled camera, sorted by depth (stable in tree order).
    static std::vector<Camera*> all(World& world);

    // Target size in pixels: the render texture's, else the world's screen.
    int target_width() const;
    int target_height() const;
    // The camera's part of its target, in pixels (origin bottom-left).
    float pixel_x() const;
    float pixel_y() const;
    float pixel_width() const;
    float pixel_height() const;
    // Width over height of the camera's view (1 when the view is empty).
    float aspect() const;

    // World to camera space (camera at the origin looking along +Z).
    Mat4 view_matrix() const;
    // Camera space to GL clip space (z from -1 at near to 1 at far).
    Mat4 projection_matrix() const;
    Mat4 view_projection() const { return projection_matrix() * view_matrix(); }

    // Conversions (see the spaces above). A world point behind a perspective camera gets
    // a negative z and mirrored x, y: check z > 0 before trusting x and y.
    Vec3 world_to_viewport_point(const Vec3& world) const;
    Vec3 viewport_to_world_point(const Vec3& viewport) const;
    Vec3 world_to_screen_point(const Vec3& world) const;
    Vec3 screen_to_world_point(const Vec3& screen) const;
    Vec3 viewport_to_screen_point(const Vec3& viewport) const;
    Vec3 screen_to_viewport_point(const Vec3& screen) const;
    // The ray from the near plane through a screen pixel (z of `screen` is ignored).
    CameraRay screen_point_to_ray(const Vec2& screen) const;
    CameraRay viewport_point_to_ray(const Vec2& viewport) const;

    // The half height and half width of the view at `distance` in front of the camera,
    // in world units (orthographic: the same at every distance).
    Vec2 half_extent_at(float distance) const;

  protected:
    void on_created() override;
};

}  // namespace engine
