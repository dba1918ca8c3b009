#pragma once
// Models: glTF 2.0 binary files (.glb) read with tinygltf into a tree of named nodes with
// meshes and materials, ready to be built under a node of the world (see ModelInstance).
//
// glTF is right-handed and the engine left-handed, both with +Y up and the model's front
// along +Z: the loader mirrors X (positions, normals, rotations, triangle winding) so a
// model looks as it did in the modelling tool, metres for metres.
//
// Materials map onto the engine's shaders:
//   base colour factor  -> "_Color"          base colour texture -> "_MainTex"
//   metallic, roughness -> "_Metallic", "_Roughness" (kept for shaders that read them)
//   emissive factor     -> "_EmissionColor"  (added to the lit colour: glowing lights;
//                          KHR_materials_emissive_strength multiplies it)
//   alpha mode BLEND    -> "Unlit/Transparent" (glass), otherwise "Lit".
// Only triangle primitives are read; other modes are skipped with a warning. Images are
// read from the file's binary chunk (as Blender embeds them); a model is one file: buffers
// and images that name other files ("uri") are refused, never read from the file system.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

class AssetSource;

// One primitive of a glTF mesh: what one MeshRenderer draws.
struct ModelPart {
    MeshPtr mesh;  // shared by every instance of the model: copy it before editing
    MaterialPtr material;
};

struct ModelNode {
    std::string name;  // the glTF node's name, or "Node<index>" when it has none
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1, 1, 1};
    std::vector<ModelPart> parts;
    std::vector<int> children;  // indices into Model::nodes
};

struct Model {
    std::string asset;  // the asset name it was read from (errors name it)
    std::vector<ModelNode> nodes;
    std::vector<int> roots;  // the nodes of the scene, in file order
    size_t triangle_count() const;
    // The node at a path of names from the roots ("Body/Wheels/FL"); -1 if none.
    int find(std::string_view path) const;
};

using ModelPtr = std::shared_ptr<const Model>;

// Parses the bytes of a model: glTF's JSON text when `asset_name` ends in ".gltf" (its
// buffers embedded as base64 "data:" addresses), binary glTF otherwise. `asset_name` names
// the file in errors. Returns nullptr with `error`
// set (one line naming the file) when the bytes are not a valid glTF, an index or
// range points outside the file, an attribute has the wrong type, or nothing in it is a
// triangle mesh. Never throws; logs only warnings (skipped primitives, images).
ModelPtr parse_model(const std::string& bytes, std::string_view asset_name, std::string& error);

// Reads and parses a model through `assets` (so "Assets/..." names and updated resources
// apply). Parsed models are cached by asset name: a second load of unchanged bytes returns
// the same model without parsing again, and of a file whose identity is unchanged
// (AssetSource::stamp) without reading it. Failures are logged and give nullptr.
//
// The cache keeps a model while anything holds it (a built instance) and, of the others,
// the kKeptRecentModels loaded last, so that a level's props and the car come back without a
// parse while models that no level shown lately used are freed.
inline constexpr size_t kKeptRecentModels = 16;
ModelPtr load_model(const AssetSource* assets, std::string_view asset_name,
                    std::string* error = nullptr);
// Forgets every cached model (tests, and memory pressure).
void clear_model_cache();
// Models the cache can still hand out without a parse (tests).
size_t cached_model_count();
// How many times the cache parsed a model since the program began (tests, benchmarks).
uint64_t model_parse_count();

}  // namespace engine
