#pragma once
// One frame as the renderer hands it to a backend: the light, the shadow pass, each
// camera's pass with its sorted draw items, then the UI items. Backends only draw what is
// here; all decisions (culling, sorting, which camera sees what) are made before.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/camera.h"
#include "engine/render/render_component.h"
#include "engine/render/ui_batch.h"

namespace engine {

struct LightState {
    bool present = false;
    Vec3 direction{0, -1, 0};  // where light travels, world, unit
    Color color = Color::white();
    float intensity = 0;
    Color ambient = Color::white();         // with no light, lit surfaces show their colour
    Color ground_ambient = Color::white();  // what faces turned down get instead
};

struct FogState {
    bool enabled = false;
    Color color = Color::white();
    float start = 0, end = 1;  // metres from the camera
};

struct ShadowPass {
    bool enabled = false;
    Mat4 view_projection{1};  // world to the shadow map's clip space
    int resolution = 1024;
    float strength = 0.5f;
    float bias = 0.002f;
    std::vector<DrawItem> casters;
};

struct CameraPass {
    const Camera* camera = nullptr;
    std::string name;  // the camera node's name
    Mat4 view{1}, projection{1};
    Vec3 position{0, 0, 0};
    TexturePtr target;  // null: the screen
    int target_width = 0, target_height = 0;
    int x = 0, y = 0, width = 0, height = 0;  // pixels in the target, origin bottom-left
    CameraClear clear = CameraClear::SolidColor;
    Color background = Color::black();
    FogState fog;
    std::vector<DrawItem> opaque;       // front to back
    std::vector<DrawItem> transparent;  // in drawing order
};

// One step of the UI layer: a canvas draw item, or a blended renderer's item that a canvas
// camera sees (drawn among the canvases by sorting order, like a renderer in front of a
// camera's canvas).
struct UiPass {
    const UiDrawItem* item = nullptr;
    const DrawItem* mesh_item = nullptr;  // instead of `item`
    Mat4 view_projection{1};
    TexturePtr target;  // the UI camera's render texture, null: the screen
    int target_width = 0, target_height = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

struct FrameData {
    int screen_width = 0, screen_height = 0;
    LightState light;
    ShadowPass shadow;
    std::vector<CameraPass> cameras;  // in drawing order (depth)
    std::vector<UiPass> ui;           // after the cameras, by sorting order
    std::vector<DrawItem> ui_meshes;  // the mesh items the UI passes point at
};

// A drawing backend. The GLES3 backend draws; the headless one draws nothing.
class RenderBackend {
  public:
    virtual ~RenderBackend() = default;
    virtual const char* name() const = 0;
    virtual void render(const FrameData& frame) = 0;
    // The last frame drawn to the screen, RGBA8, top row first. False when there is none.
    virtual bool read_screen(std::vector<uint8_t>& /*rgba*/, int& /*w*/, int& /*h*/) {
        return false;
    }
    // Copies a render texture's GPU contents into its CPU pixels. False when not drawn.
    virtual bool read_texture(Texture& /*texture*/) { return false; }
};

class HeadlessBackend : public RenderBackend {
  public:
    const char* name() const override { return "headless"; }
    void render(const FrameData&) override { ++frames_; }
    int frames() const { return frames_; }

  private:
    int frames_ = 0;
};

}  // namespace engine
