#pragma once
// ModelInstance builds a glTF model (see model.h) below its node: one child node per root
// of the model, with the model's names, local transforms and hierarchy, and a MeshRenderer
// per triangle primitive (sharing the model's meshes and materials).
//
// Templates name it "Model":
//   { "name": "Car", "components": [ { "type": "Model",
//       "asset": "Assets/MainGame/Models/Sedan.glb",
//       "required_nodes": ["Body", "Wheels/FL", "Wheels/FR"] } ] }
// The model is built when the component is created (for templates: once the whole
// template is built). A missing or damaged file, or a required node the model lacks, is
// logged as one error line naming the file; the node then stays empty.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/render/model.h"

namespace engine {

class ModelInstance : public Component {
  public:
    std::string asset;                        // asset name of the .glb
    std::vector<std::string> required_nodes;  // paths below this node the model must have

    // The model built, or null when none is (yet, or it failed).
    const ModelPtr& model() const { return model_; }
    // Builds `asset` now (again), replacing what an earlier build made. False when the
    // model cannot be loaded or lacks a required node (error logged and in `error`).
    bool build(std::string* error = nullptr);

  protected:
    void on_created() override;

  private:
    ModelPtr model_;
    std::vector<NodeRef> built_;
};

// Builds `model` below `parent`; returns the nodes made for the model's roots.
std::vector<Node*> instantiate_model(const Model& model, Node& parent);

// Looks up nodes by path below `root` ("Wheels/FL"), in the order asked. When one is
// missing, returns an empty list with `error` naming `file` and every missing path.
std::vector<Node*> find_required_nodes(const Node& root, const std::vector<std::string>& paths,
                                       std::string_view file, std::string* error);

}  // namespace engine
