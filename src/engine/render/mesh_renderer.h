#pragma once
// MeshRenderer draws one mesh with one material at its node's transform.
#include "engine/render/render_component.h"

namespace engine {

class MeshRenderer : public RenderComponent {
  public:
    MeshPtr mesh;  // null draws nothing

    void collect(const ViewInfo& view, std::vector<DrawItem>& out) override;
};

}  // namespace engine
