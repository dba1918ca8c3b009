/*
 * Gives renderers their material handling, deferred texture loading and draw-item assembly.
 * Textures named before a world exists wait in a list until creation, when each one that loads
 * goes to a virtual hook; by default that hook writes it into the renderer's own material.
 * Collecting then joins a mesh, the current material and the node's transform into one item.
 */
#include "engine/render/render_component.h"

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture_cache.h"

namespace engine {

Material& RenderComponent::material() {
    if (!material_) {
        material_ = std::make_shared<Material>("Lit");
    } else if (!owns_material_) {
        material_ = material_->clone();
    }
    owns_material_ = true;
    return *material_;
}

void RenderComponent::on_created() {
    // The list is moved out before the loop, so the virtual hook can touch pending_textures
    // without disturbing the iteration.
    auto pending = std::move(pending_textures);
    pending_textures.clear();
    for (auto& [parameter, name] : pending) {
        // Shared with every renderer naming the same picture; a missing one is logged there.
        if (TexturePtr t = load_texture(world(), name, {pending_repeat, pending_mipmaps}))
            use_loaded_texture(parameter, std::move(t));
        else
            log_warning("Texture '" + name + "' not loaded for '" + node().name() + "'");
    }
}

void RenderComponent::use_loaded_texture(const std::string& parameter, TexturePtr texture) {
    material().set_texture(parameter, std::move(texture));
}

DrawItem RenderComponent::make_item(std::shared_ptr<const Mesh> mesh) const {
    DrawItem item;
    item.mesh = std::move(mesh);
    // Reads material_ directly: going through material() would give the renderer its own copy of a
    // shared material merely because it was drawn.
    if (material_) {
        item.material = material_;
    } else {
        // An immutable stand-in, so a renderer without a material still shows up.
        static const auto fallback = std::make_shared<const Material>("Lit");
        item.material = fallback;
    }
    item.model = node().world_matrix();
    item.sorting_order = sorting_order;
    item.receive_shadows = receive_shadows;
    item.node = &node();
    return item;
}

void MeshRenderer::collect(const ViewInfo&, std::vector<DrawItem>& out) {
    if (!mesh || mesh->indices.empty()) return;
    out.push_back(make_item(mesh));
}

Vec3 Light::direction() const {
    return glm::normalize(node().forward());
}

}  // namespace engine
