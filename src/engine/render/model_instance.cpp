/*
 * Turns a loaded model into nodes of the world. build() drops what it made before, loads the model
 * and tests the required paths on the model's data, and only then lets instantiate_model() create
 * nodes, one recursive build_node() walk per root. The model and references to its root nodes are
 * kept so that the next build can replace them.
 */
#include "engine/render/model_instance.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"

namespace engine {

namespace {

// Appends a path to a list of missing ones: "'A', 'B'".
void add_missing(std::string& list, const std::string& path) {
    list += (list.empty() ? "'" : ", '") + path + "'";
}

Node& build_node(const Model& model, int index, Node& parent) {
    const ModelNode& m = model.nodes[index];
    Node& n = parent.world().create_node(m.name, &parent);
    // Read from the direct parent, so the layer of the node the model is built under passes down
    // through the whole tree.
    n.set_layer(parent.layer());
    n.set_local_position(m.position);
    n.set_local_rotation(m.rotation);
    n.set_local_scale(m.scale);
    for (const ModelPart& part : m.parts) {
        auto& r = n.add_component<MeshRenderer>();
        r.mesh = part.mesh;
        // The material is shared, not copied: a change made to it shows in every instance of the
        // model.
        r.set_shared_material(part.material);
    }
    // The parser bounds the depth, so this recursion stays shallow.
    for (int child : m.children) build_node(model, child, n);
    return n;
}

}  // namespace

std::vector<Node*> instantiate_model(const Model& model, Node& parent) {
    std::vector<Node*> out;
    parent.world().begin_batch();
    for (int root : model.roots) out.push_back(&build_node(model, root, parent));
    parent.world().end_batch();
    return out;
}

std::vector<Node*> find_required_nodes(const Node& root, const std::vector<std::string>& paths,
                                       std::string_view file, std::string* error) {
    std::vector<Node*> found;
    std::string missing;
    for (const std::string& p : paths) {
        Node* n = root.find(p);
        if (!n) add_missing(missing, p);
        // A null goes in as well, but the list is returned only when nothing is missing, so
        // callers get one valid node per path, at the same index.
        found.push_back(n);
    }
    if (missing.empty()) return found;
    if (error) *error = std::string(file) + ": the model has no node " + missing;
    return {};
}

bool ModelInstance::build(std::string* error) {
    // A root may already have been destroyed elsewhere; its reference then locks to null and is
    // skipped.
    for (NodeRef& ref : built_)
        if (auto n = ref.lock()) n->destroy();
    built_.clear();
    model_.reset();
    std::string e;
    ModelPtr model = load_model(world().assets(), asset, &e);  // logs its own failures
    if (model) {
        std::string missing;
        // Every path is tested before giving up, so one error lists them all. No node exists yet
        // at this point, so a rejected model leaves nothing to undo.
        for (const std::string& p : required_nodes)
            if (model->find(p) < 0) add_missing(missing, p);
        if (!missing.empty()) {
            e = asset + ": the model has no node " + missing;
            log_error(e);
            model.reset();
        }
    }
    if (!model) {
        if (error) *error = e;
        return false;
    }
    model_ = model;
    for (Node* n : instantiate_model(*model_, node())) built_.push_back(n->ref());
    return true;
}

void ModelInstance::on_created() {
    if (!asset.empty()) build();
}

}  // namespace engine
