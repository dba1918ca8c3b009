#pragma once
// The renderer: a world service (world.service<Renderer>()) that draws every frame in
// Phase::Render at order 0. It gathers the light, the shadow casters, each camera's
// visible renderers (culled by layer mask and view), and the UI layer's draw items
// (world.service<UiDrawQueue>(), drawn after the 3D cameras and then cleared), and hands
// the frame to its backend. What it drew is kept as stats for tests and benchmarks.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/font_atlas.h"
#include "engine/render/frame.h"
#include "engine/render/texture_cache.h"

namespace engine {

class World;
class ComponentRegistry;

struct CameraStats {
    const Camera* camera = nullptr;
    std::string name;
    int draw_calls = 0;
    std::vector<const Node*> drawn;  // nodes of the drawn items, in drawing order
    bool drew(const Node& n) const;
};

struct FrameStats {
    uint64_t frame = 0;
    std::vector<CameraStats> cameras;
    int shadow_casters = 0;
    bool shadows = false;
    int ui_items = 0;
    int total_draw_calls() const;
    // The stats of the camera on the node of this name; nullptr if it did not draw.
    const CameraStats* camera(std::string_view node_name) const;
};

class Renderer {
  public:
    // Registers itself as the world's Renderer service and its drawing system. The 3D
    // text's fonts come from `font_dir`.
    Renderer(World& world, std::unique_ptr<RenderBackend> backend,
             const std::string& font_dir = default_font_dir());
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    RenderBackend& backend() { return *backend_; }
    // Builds and draws one frame now (the system calls it each frame).
    void render();
    // Off: frames are neither built nor drawn, and the UI layer queues nothing, for
    // headless runs whose frames nobody looks at (the program without a window, the
    // autopilot, benchmarks). last_frame() then stays empty. On by default.
    // The switch is the world's (World::set_drawn), which draw-only work also reads.
    void set_drawing(bool on);
    bool drawing() const;
    const FrameStats& last_frame() const { return stats_; }
    // The glyphs of 3D text, also the world's FontAtlas service. Starts with the fonts
    // of the font folder when they are there.
    FontAtlas& fonts() { return fonts_; }
    // The pictures of 3D materials, shared by asset name; also the world's TextureCache.
    TextureCache& textures() { return textures_; }
    // The frame as handed to the backend last (draw items included).
    const FrameData& last_frame_data() const { return frame_; }

    // The last screen frame, RGBA8 top row first (false on the headless backend).
    bool read_screen(std::vector<uint8_t>& rgba, int& w, int& h) {
        return backend_->read_screen(rgba, w, h);
    }
    // Fills a render texture's CPU pixels from what a camera drew into it.
    bool read_texture(Texture& t) { return backend_->read_texture(t); }

  private:
    void build_frame();
    void build_shadow(const class Light* light,
                      const std::vector<class RenderComponent*>& renderers,
                      const std::vector<Camera*>& cameras);

    World& world_;
    std::unique_ptr<RenderBackend> backend_;
    int system_ = 0;
    FrameData frame_;
    FrameStats stats_;
    std::vector<UiDrawItem> ui_items_;
    FontAtlas fonts_;  // this frame's UI items, alive while drawn
    TextureCache textures_;
};

// Registers "Camera", "Light", "MeshRenderer", "Model", "SpriteRenderer", "LineRenderer",
// "TextMesh", "Billboard", "ParticleSystem" and "TrailRenderer" with their template fields.
void register_render_components(ComponentRegistry& registry);

}  // namespace engine
