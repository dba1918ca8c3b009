#pragma once
// The base of everything the renderer draws (meshes, sprites, lines, text, particles,
// trails). Each frame the renderer asks every active renderer whose node's layer is in a
// camera's culling mask for its draw items as seen by that camera.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

class Camera;
class Node;

// What a renderer may need to know about the camera it is drawn for.
struct ViewInfo {
    const Camera* camera = nullptr;  // null for the shadow pass
    Vec3 position{0, 0, 0};          // camera position, world
    Vec3 forward{0, 0, 1}, up{0, 1, 0}, right{1, 0, 0};
    bool orthographic = false;
};

// One mesh with one material and a local-to-world matrix.
struct DrawItem {
    std::shared_ptr<const Mesh> mesh;
    std::shared_ptr<const Material> material;
    Mat4 model{1};
    int sorting_order = 0;        // transparent items: higher draws later
    bool receive_shadows = true;  // lit shader only
    const Node* node = nullptr;   // who asked for it (stats, tests)
    TexturePtr texture;           // drawn instead of the material's "_MainTex" when set
    float view_depth = 0;         // filled by the renderer: camera-space z of the centre
};

class RenderComponent : public Component {
  public:
    // The material as shared with other renderers (changing it changes them all).
    const MaterialPtr& shared_material() const { return material_; }
    void set_shared_material(MaterialPtr m) {
        material_ = std::move(m);
        owns_material_ = false;
    }
    // This renderer's own material: the shared one is copied on the first call, so that
    // edits change only this renderer. Never null (a default "Lit" material if none).
    Material& material();
    bool owns_material() const { return owns_material_; }

    // Transparent draw order among renderers of one camera: higher draws later.
    int sorting_order = 0;
    bool receive_shadows = true;

    // Texture assets to load once the renderer is in a world (templates name textures
    // before the world is known): material parameter name ("_MainTex") and asset name,
    // and how they are sampled (tiling ground textures repeat and have mipmaps).
    std::vector<std::pair<std::string, std::string>> pending_textures;
    bool pending_repeat = false;
    bool pending_mipmaps = false;

    // Appends what this renderer draws for `view` (the node is active and in the mask).
    virtual void collect(const ViewInfo& view, std::vector<DrawItem>& out) = 0;

  protected:
    void on_created() override;
    // Where a loaded pending texture goes: by default the material parameter of its name.
    virtual void use_loaded_texture(const std::string& parameter, TexturePtr texture);
    // The item for `mesh` at the node's transform with this renderer's material.
    DrawItem make_item(std::shared_ptr<const Mesh> mesh) const;

  private:
    MaterialPtr material_;
    bool owns_material_ = false;
};

}  // namespace engine
