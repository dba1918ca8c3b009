#include "engine/render/render_component.h"

#include "engine/core/node.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"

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

DrawItem RenderComponent::make_item(std::shared_ptr<const Mesh> mesh) const {
    DrawItem item;
    item.mesh = std::move(mesh);
    item.material = material_;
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
