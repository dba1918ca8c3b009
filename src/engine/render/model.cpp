/*
 * Turns the bytes of a glTF file, text or binary, into a Model and keeps loaded models for reuse.
 * load_model() looks in the cache by file stamp, then by the hash and size of the bytes, and only
 * then calls parse_model(), which has tinygltf read the document and a Parser convert it. The
 * Parser walks the node tree from the roots, makes meshes, materials and textures when a node
 * first needs them, and gives up at the first error. On the way it mirrors the space across X, so
 * positions, normals, rotations and winding have to change together. The cache and the recent list
 * share one mutex.
 */
#include "engine/render/model.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include <glm/gtx/matrix_decompose.hpp>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/render/tiny_gltf_include.h"

namespace engine {

namespace tg = tinygltf;

// Counts per node, so a mesh that two nodes use is counted twice, as it is drawn.
size_t Model::triangle_count() const {
    size_t n = 0;
    for (const ModelNode& node : nodes)
        for (const ModelPart& p : node.parts) n += p.mesh->triangle_count();
    return n;
}

// Follows the path one name at a time, each looked up among the children of the node found before.
// Empty names are skipped, so "/a//b" finds the same node as "a/b"; an empty path gives -1. Among
// siblings of the same name the first wins.
int Model::find(std::string_view path) const {
    const std::vector<int>* level = &roots;
    int found = -1;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty()) {
            found = -1;
            for (int i : *level)
                if (nodes[i].name == part) {
                    found = i;
                    break;
                }
            if (found < 0) return -1;
            level = &nodes[found].children;
        }
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return found;
}

namespace {

// Deeper than any real model; bounds the builders' recursion on hostile files.
constexpr int kMaxDepth = 64;

// tinygltf hands embedded images over without checking that their buffer view lies inside
// the buffer, so the bytes are not touched here: texture() reads them through the checked
// buffer view instead.
bool skip_image_bytes(tg::Image*, const int, std::string*, std::string*, int, int,
                      const unsigned char*, int, void*) {
    // Reporting success lets tinygltf go on with the rest of the document.
    return true;
}

// A checked view of an accessor's elements inside its buffer.
struct View {
    // Points into the tinygltf model's buffers, so a View must not outlive that model.
    const unsigned char* data = nullptr;
    size_t stride = 0, count = 0;
    int component = 0, components = 0;
    bool normalized = false;

    // Component `c` of element `i` as a float (normalized integers scaled to 0..1).
    float get(size_t i, int c) const {
        // There is no range check here: callers keep `i` below `count` and `c` within the element,
        // and view() has checked that so many elements fit.
        const unsigned char* p = data + i * stride;
        switch (component) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                // Copied rather than read through a float pointer, because an offset or stride
                // from the file need not be aligned for a float.
                float f;
                std::memcpy(&f, p + c * 4, 4);
                return f;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                uint16_t v;
                std::memcpy(&v, p + c * 2, 2);
                return normalized ? v / 65535.0f : v;
            }
            default:
                // Unsigned bytes, the one other type that the callers of get() let through view();
                // 255 becomes 1.
                return normalized ? p[c] / 255.0f : p[c];
        }
    }
    uint32_t index(size_t i) const {
        const unsigned char* p = data + i * stride;
        if (component == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        if (component == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        // Unsigned bytes again; the indices are checked by view() to be one of the three types
        // handled here.
        return p[0];
    }
};

struct Parser {
    // Both `gltf` and `out` are references, so they have to outlive the parser.
    const tg::Model& gltf;
    std::string error;
    Model& out;
    std::vector<std::vector<ModelPart>> meshes;  // per glTF mesh
    std::vector<MaterialPtr> materials;          // per glTF material, made on first use
    std::vector<TexturePtr> textures;            // per glTF texture, made on first use
    std::vector<int> node_of;                    // glTF node -> out.nodes index, -1 unseen

    // Keeps the first message, which is the closest to the cause, when callers further up fail in
    // turn. Returning false lets a check end with `return fail(...)`; the functions that return a
    // pointer or an index call it and then return nullptr or -1.
    bool fail(const std::string& what) {
        if (error.empty()) error = what;
        return false;
    }

    // The bytes of buffer view `index`, checked to lie inside its buffer; `who` (the
    // accessor or image using it) is named in the error.
    bool buffer_view(int index, const std::string& who, const unsigned char*& data, size_t& size) {
        if (index < 0 || static_cast<size_t>(index) >= gltf.bufferViews.size())
            return fail(who + " points to a missing buffer view");
        const tg::BufferView& bv = gltf.bufferViews[index];
        if (bv.buffer < 0 || static_cast<size_t>(bv.buffer) >= gltf.buffers.size())
            return fail("buffer view " + std::to_string(index) + " points to a missing buffer");
        const std::vector<unsigned char>& buffer = gltf.buffers[bv.buffer].data;
        // The offset is tested first so that the subtraction cannot wrap; adding offset and length
        // instead could overflow. In a buffer of 100 bytes, a view at 40 may be 60 long, and 61 is
        // refused.
        if (bv.byteOffset > buffer.size() || bv.byteLength > buffer.size() - bv.byteOffset)
            return fail("buffer view " + std::to_string(index) +
                        " reaches past the end of its buffer");
        data = buffer.data() + bv.byteOffset;
        size = bv.byteLength;
        return true;
    }

    // Checks accessor `index` (of the `what` attribute) against its buffer view and buffer.
    bool view(int index, int type, std::initializer_list<int> components, const char* what,
              View& v) {
        if (index < 0 || static_cast<size_t>(index) >= gltf.accessors.size())
            return fail(std::string(what) + ": accessor " + std::to_string(index) +
                        " does not exist");
        const tg::Accessor& a = gltf.accessors[index];
        if (a.sparse.isSparse) return fail(std::string(what) + ": sparse accessors are not read");
        if (a.type != type)
            return fail(std::string(what) + ": accessor " + std::to_string(index) +
                        " has the wrong element type");
        bool known = false;
        for (int c : components) known = known || c == a.componentType;
        if (!known)
            return fail(std::string(what) + ": accessor " + std::to_string(index) +
                        " has the wrong component type " + std::to_string(a.componentType));
        const unsigned char* data = nullptr;
        size_t room = 0;
        if (!buffer_view(a.bufferView, std::string(what) + ": accessor " + std::to_string(index),
                         data, room))
            return false;
        const size_t bv_stride = gltf.bufferViews[a.bufferView].byteStride;
        const int component_size = tg::GetComponentSizeInBytes(a.componentType);
        const int count = tg::GetNumComponentsInType(a.type);
        const size_t element = static_cast<size_t>(component_size) * count;
        // A stride of 0 means that elements are packed: three floats give 3 * 4 = 12 bytes.
        const size_t stride = bv_stride ? bv_stride : element;
        if (stride < element)
            return fail("buffer view " + std::to_string(a.bufferView) +
                        " has a stride shorter than its elements");
        if (a.count > 0) {
            // The order matters: each test makes the next subtraction fit. The last element needs
            // only its own size, not a whole stride. With 100 bytes of room, offset 0, elements of
            // 12 and a stride of 16, (100 - 12) / 16 is 5, so up to 6 elements pass, the last one
            // at bytes 80 to 91.
            if (a.byteOffset > room || element > room - a.byteOffset ||
                a.count - 1 > (room - a.byteOffset - element) / stride)
                return fail(std::string(what) + ": accessor " + std::to_string(index) +
                            " reaches past the end of its buffer view");
        }
        v.data = data + a.byteOffset;
        v.stride = stride;
        v.count = a.count;
        v.component = a.componentType;
        v.components = count;
        // Integer attributes are scaled to 0..1 even when the accessor does not ask for it.
        // Indices are not affected, since index() ignores this flag.
        v.normalized = a.normalized || a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT;
        return true;
    }

    TexturePtr texture(int index) {
        if (index < 0 || static_cast<size_t>(index) >= gltf.textures.size()) {
            fail("texture " + std::to_string(index) + " does not exist");
            return nullptr;
        }
        // Materials that name the same texture share one Texture, which is decoded once per model.
        if (textures[index]) return textures[index];
        const tg::Texture& t = gltf.textures[index];
        if (t.source < 0 || static_cast<size_t>(t.source) >= gltf.images.size()) {
            fail("texture " + std::to_string(index) + " points to a missing image");
            return nullptr;
        }
        const tg::Image& image = gltf.images[t.source];
        const unsigned char* bytes = nullptr;
        size_t size = 0;
        // skip_image_bytes left the image undecoded, so its bytes are fetched here, under the same
        // range check as vertex data. An image without a valid buffer view fails the model.
        if (!buffer_view(image.bufferView, "image " + std::to_string(t.source), bytes, size))
            return nullptr;
        TexturePtr tex = Texture::decode(std::string(reinterpret_cast<const char*>(bytes), size),
                                         out.asset + "#" + image.name);
        if (!tex) {
            fail("image " + std::to_string(t.source) + " does not decode");
            return nullptr;
        }
        if (t.sampler >= 0 && static_cast<size_t>(t.sampler) < gltf.samplers.size()) {
            const tg::Sampler& s = gltf.samplers[t.sampler];
            // The magnification filter alone decides between linear and nearest, and the S wrap
            // alone decides repeating. An unset filter counts as linear, and mirrored repeat
            // counts as repeat.
            tex->filter_linear = s.magFilter != TINYGLTF_TEXTURE_FILTER_NEAREST;
            tex->repeat = s.wrapS != TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
        } else {
            tex->repeat = true;  // glTF's default sampler repeats
        }
        return textures[index] = tex;
    }

    MaterialPtr material(int index) {
        if (index < 0) {
            // Made once and shared by every primitive without a material, in all models; a change
            // to it shows on all of them.
            static const auto fallback = std::make_shared<Material>("Lit", "Default");
            return fallback;
        }
        if (static_cast<size_t>(index) >= gltf.materials.size()) {
            fail("material " + std::to_string(index) + " does not exist");
            return nullptr;
        }
        if (materials[index]) return materials[index];
        const tg::Material& g = gltf.materials[index];
        const auto& pbr = g.pbrMetallicRoughness;
        // Only BLEND gets the transparent shader; the other alpha modes, MASK included, are drawn
        // as "Lit".
        auto m = std::make_shared<Material>(g.alphaMode == "BLEND" ? "Unlit/Transparent" : "Lit",
                                            g.name);
        // Takes entry `i`, or the fallback where the file gives fewer numbers, so a short or
        // absent factor cannot be read past its end.
        auto channel = [](const std::vector<double>& v, size_t i, float fallback) {
            return i < v.size() ? static_cast<float>(v[i]) : fallback;
        };
        m->set_color(Color(channel(pbr.baseColorFactor, 0, 1), channel(pbr.baseColorFactor, 1, 1),
                           channel(pbr.baseColorFactor, 2, 1), channel(pbr.baseColorFactor, 3, 1)));
        m->set_float("_Metallic", static_cast<float>(pbr.metallicFactor));
        m->set_float("_Roughness", static_cast<float>(pbr.roughnessFactor));
        // Multiplies the emissive factor, which lets emission go above 1: a factor of 0.5 with a
        // strength of 4 gives 2. Without the extension the factor is used as it is.
        float strength = 1;
        if (auto it = g.extensions.find("KHR_materials_emissive_strength");
            it != g.extensions.end() && it->second.Has("emissiveStrength"))
            strength = static_cast<float>(it->second.Get("emissiveStrength").GetNumberAsDouble());
        const Color emission(channel(g.emissiveFactor, 0, 0) * strength,
                             channel(g.emissiveFactor, 1, 0) * strength,
                             channel(g.emissiveFactor, 2, 0) * strength, 1);
        // Black emission is not set at all, so the material keeps whatever it has for that
        // property by default.
        if (emission.r > 0 || emission.g > 0 || emission.b > 0)
            m->set_color("_EmissionColor", emission);
        if (pbr.baseColorTexture.index >= 0) {
            TexturePtr t = texture(pbr.baseColorTexture.index);
            // A texture that cannot be made fails the material, and through primitive() the whole
            // model. texture() has already recorded the reason.
            if (!t) return nullptr;
            m->set_main_texture(std::move(t));
        }
        return materials[index] = m;
    }

    bool primitive(const tg::Primitive& p, const std::string& where,
                   std::vector<ModelPart>& parts) {
        if (p.mode != TINYGLTF_MODE_TRIANGLES) {
            log_warning(out.asset + ": " + where + ": skipping a primitive that is not triangles");
            // True, because skipping is not an error: the other primitives still load. A model
            // with nothing but such primitives is refused at the end of run().
            return true;
        }
        constexpr int kFloat = TINYGLTF_COMPONENT_TYPE_FLOAT;
        constexpr int kUByte = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
        constexpr int kUShort = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
        // Absence is -2, so that a stored index of -1 is not taken for a missing attribute and
        // goes on to view(), which refuses it.
        auto attribute = [&](const char* name) {
            auto it = p.attributes.find(name);
            return it == p.attributes.end() ? -2 : it->second;
        };
        const int position_index = attribute("POSITION");
        if (position_index == -2) return fail(where + ": a primitive without POSITION");
        View pos;
        if (!view(position_index, TINYGLTF_TYPE_VEC3, {kFloat}, "POSITION", pos)) return false;
        auto mesh = std::make_shared<Mesh>();
        // Every other attribute must have exactly `n` entries, and every index must be below it.
        const size_t n = pos.count;
        mesh->positions.resize(n);
        // The mirror across X turns glTF's right-handed space into the engine's.
        for (size_t i = 0; i < n; ++i)
            mesh->positions[i] = Vec3(-pos.get(i, 0), pos.get(i, 1), pos.get(i, 2));

        auto same_count = [&](const View& v, const char* what) {
            return v.count == n || fail(where + ": " + what + " has " + std::to_string(v.count) +
                                        " entries for " + std::to_string(n) + " positions");
        };
        if (int i = attribute("NORMAL"); i != -2) {
            View v;
            if (!view(i, TINYGLTF_TYPE_VEC3, {kFloat}, "NORMAL", v) || !same_count(v, "NORMAL"))
                return false;
            mesh->normals.resize(n);
            for (size_t k = 0; k < n; ++k)
                mesh->normals[k] = Vec3(-v.get(k, 0), v.get(k, 1), v.get(k, 2));
        }
        if (int i = attribute("TEXCOORD_0"); i != -2) {
            View v;
            if (!view(i, TINYGLTF_TYPE_VEC2, {kFloat, kUByte, kUShort}, "TEXCOORD_0", v) ||
                !same_count(v, "TEXCOORD_0"))
                return false;
            mesh->uvs.resize(n);
            for (size_t k = 0; k < n; ++k) mesh->uvs[k] = Vec2(v.get(k, 0), v.get(k, 1));
        }
        if (int i = attribute("COLOR_0"); i != -2) {
            View v;
            // The accessor's type is looked at before view() has checked the index, hence the
            // range test here. An index out of range is treated as VEC3, and view() then reports
            // it as missing. Colours without alpha get 1.
            const bool rgba = i >= 0 && static_cast<size_t>(i) < gltf.accessors.size() &&
                              gltf.accessors[i].type == TINYGLTF_TYPE_VEC4;
            if (!view(i, rgba ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3, {kFloat, kUByte, kUShort},
                      "COLOR_0", v) ||
                !same_count(v, "COLOR_0"))
                return false;
            mesh->colors.resize(n);
            for (size_t k = 0; k < n; ++k)
                mesh->colors[k] =
                    Color(v.get(k, 0), v.get(k, 1), v.get(k, 2), rgba ? v.get(k, 3) : 1.0f);
        }
        if (p.indices >= 0) {
            View v;
            if (!view(p.indices, TINYGLTF_TYPE_SCALAR,
                      {kUByte, kUShort, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT}, "indices", v))
                return false;
            // Drops an incomplete last triangle: 8 indices become 6.
            mesh->indices.resize(v.count - v.count % 3);
            for (size_t k = 0; k < mesh->indices.size(); ++k) {
                const uint32_t index = v.index(k);
                // Refused here rather than left for make_consistent() to drop, because
                // smooth_normals() runs before that and uses the indices unchecked.
                if (index >= n)
                    return fail(where + ": index " + std::to_string(index) + " is past the " +
                                std::to_string(n) + " vertices");
                mesh->indices[k] = index;
            }
        } else {
            // Without indices the vertices are taken in order, three to a triangle; one or two
            // left over at the end stay in the mesh undrawn.
            mesh->indices.resize(n - n % 3);
            for (size_t k = 0; k < mesh->indices.size(); ++k) mesh->indices[k] = uint32_t(k);
        }
        // Mirroring turned the winding around; turn it back.
        for (size_t k = 0; k + 2 < mesh->indices.size(); k += 3)
            std::swap(mesh->indices[k + 1], mesh->indices[k + 2]);
        // Has to come after the swap, because the direction of the computed normals follows the
        // winding, and before make_consistent(), which would fill the empty array with default
        // normals.
        if (mesh->normals.empty()) smooth_normals(*mesh);
        mesh->make_consistent();
        mesh->recalculate_bounds();
        MaterialPtr m = material(p.material);
        if (!m) return false;
        parts.push_back({std::move(mesh), std::move(m)});
        return true;
    }

    // Normals for a mesh that has none: each vertex the average of its faces' normals.
    static void smooth_normals(Mesh& mesh) {
        // The face normals are summed at their cross-product length, twice the triangle's area, so
        // large faces count for more. The sums are brought to unit length at the end.
        mesh.normals.assign(mesh.positions.size(), Vec3(0));
        for (size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
            const uint32_t a = mesh.indices[k], b = mesh.indices[k + 1], c = mesh.indices[k + 2];
            // Clockwise seen from the front in the left-handed frame (as add_triangle).
            const Vec3 face = glm::cross(mesh.positions[b] - mesh.positions[a],
                                         mesh.positions[c] - mesh.positions[a]);
            mesh.normals[a] += face;
            mesh.normals[b] += face;
            mesh.normals[c] += face;
        }
        for (Vec3& normal : mesh.normals) {
            const float length = glm::length(normal);
            // A vertex that no face uses, or whose faces have no area or cancel out, has no
            // direction to normalize; it gets +Y instead of a division by zero.
            normal = length > 1e-12f ? normal / length : Vec3(0, 1, 0);
        }
    }

    bool mesh_parts(int index, const std::string& where) {
        if (index < 0 || static_cast<size_t>(index) >= gltf.meshes.size())
            return fail(where + ": mesh " + std::to_string(index) + " does not exist");
        // Already built for an earlier node, so both nodes share the same Mesh objects. A mesh
        // whose primitives were all skipped leaves its list empty and is gone through again.
        if (!meshes[index].empty()) return true;
        for (const tg::Primitive& p : gltf.meshes[index].primitives)
            if (!primitive(p, where, meshes[index])) return false;
        return true;
    }

    // Adds glTF node `index` and its subtree; returns its index in out.nodes, -1 on failure.
    int node(int index, int depth) {
        if (index < 0 || static_cast<size_t>(index) >= gltf.nodes.size()) {
            fail("node " + std::to_string(index) + " does not exist");
            return -1;
        }
        if (depth >= kMaxDepth) {
            fail("nodes nest deeper than " + std::to_string(kMaxDepth) + " levels");
            return -1;
        }
        // Catches cycles as well as shared children: node_of is set before the children are
        // visited, so a node that lists one of its ancestors as a child ends here instead of
        // recursing.
        if (node_of[index] >= 0) {
            fail("node " + std::to_string(index) + " has more than one parent");
            return -1;
        }
        const tg::Node& g = gltf.nodes[index];
        // The slot is taken before the children are added, so a parent has a lower index than its
        // descendants. The node itself is built in the local `n` and moved into the slot at the
        // end, because the recursion grows out.nodes and would invalidate a reference into it.
        const int self = static_cast<int>(out.nodes.size());
        node_of[index] = self;
        out.nodes.emplace_back();
        ModelNode n;
        n.name = g.name.empty() ? "Node" + std::to_string(index) : g.name;
        // A matrix, stored column by column, takes the place of separate translation, rotation and
        // scale, which are then not looked at.
        if (g.matrix.size() == 16) {
            Mat4 m;
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) m[c][r] = static_cast<float>(g.matrix[c * 4 + r]);
            // Mirroring on both sides expresses the same transform in the mirrored space: the
            // identity stays the identity, and a translation of (1, 2, 3) becomes (-1, 2, 3).
            const Mat4 mirror = glm::scale(Mat4(1), Vec3(-1, 1, 1));
            m = mirror * m * mirror;
            Vec3 skew;
            Vec4 perspective;
            // ModelNode holds only position, rotation and scale, so any skew or perspective found
            // in the matrix is dropped.
            if (!glm::decompose(m, n.scale, n.rotation, n.position, skew, perspective)) {
                fail("node '" + n.name + "' has a matrix that is not a transform");
                return -1;
            }
        } else {
            if (g.translation.size() == 3)
                n.position = Vec3(-g.translation[0], g.translation[1], g.translation[2]);
            if (g.rotation.size() == 4) {
                // glTF stores x, y, z, w; mirrored across X, y and z turn the other way.
                n.rotation.x = static_cast<float>(g.rotation[0]);
                n.rotation.y = static_cast<float>(-g.rotation[1]);
                n.rotation.z = static_cast<float>(-g.rotation[2]);
                n.rotation.w = static_cast<float>(g.rotation[3]);
                // The file's quaternion need not be of unit length, and one close to zero has no
                // direction, so it becomes no rotation.
                const float length = glm::length(n.rotation);
                n.rotation = length > 1e-6f ? n.rotation / length : Quat(1, 0, 0, 0);
            }
            // Scale is taken as it stands: a mirror across X does not change factors along the
            // axes.
            if (g.scale.size() == 3) n.scale = Vec3(g.scale[0], g.scale[1], g.scale[2]);
        }
        if (g.mesh >= 0) {
            if (!mesh_parts(g.mesh, "node '" + n.name + "'")) return -1;
            // Copies the list of parts, whose pointers still lead to the meshes and materials
            // shared with other nodes.
            n.parts = meshes[g.mesh];
        }
        for (int child : g.children) {
            const int c = node(child, depth + 1);
            if (c < 0) return -1;
            n.children.push_back(c);
        }
        out.nodes[self] = std::move(n);
        return self;
    }

    bool run() {
        // These tables are indexed without growing them, so they must have their full size before
        // the first node() call.
        meshes.resize(gltf.meshes.size());
        materials.resize(gltf.materials.size());
        textures.resize(gltf.textures.size());
        node_of.assign(gltf.nodes.size(), -1);
        std::vector<int> roots;
        if (!gltf.scenes.empty()) {
            // A file with scenes but no default uses the first one. Nodes that the chosen scene
            // does not reach are not loaded.
            const int scene = gltf.defaultScene >= 0 ? gltf.defaultScene : 0;
            if (static_cast<size_t>(scene) >= gltf.scenes.size())
                return fail("the default scene " + std::to_string(scene) + " does not exist");
            roots = gltf.scenes[scene].nodes;
        } else {
            // No scene: every node that is nobody's child is a root.
            std::vector<bool> child(gltf.nodes.size(), false);
            // Child indices out of range are passed over here, only to keep inside `child`; node()
            // reports them when it gets to their parent.
            for (const tg::Node& n : gltf.nodes)
                for (int c : n.children)
                    if (c >= 0 && static_cast<size_t>(c) < child.size()) child[c] = true;
            for (size_t i = 0; i < child.size(); ++i)
                if (!child[i]) roots.push_back(static_cast<int>(i));
        }
        for (int r : roots) {
            const int i = node(r, 0);
            if (i < 0) return false;
            out.roots.push_back(i);
        }
        // Counted over the nodes that were reached, so a file whose only meshes belong to unused
        // nodes is refused too. Nodes in a pure cycle are all somebody's child, give no root, and
        // end here as well.
        if (out.triangle_count() == 0) return fail("the model has no triangle meshes");
        return true;
    }
};

}  // namespace

namespace {

// tinygltf would read a buffer or image whose "uri" names a file from the file system, any
// path the file gives (an absolute one, "../.." or a device that never ends). A model is
// one file read through the asset source: every outside file is refused.
bool no_file_exists(const std::string&, void*) {
    return false;
}
// Hands the path back unexpanded, so no variables or home directories are resolved for a file that
// will not be opened anyway.
std::string same_path(const std::string& path, void*) {
    return path;
}
bool no_file_read(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
    // This text becomes part of tinygltf's error, which parse_model() passes on to its caller.
    if (err) *err = "outside files are not read (" + path + ")";
    return false;
}
bool no_file_write(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err = "models are not written";
    return false;
}

bool is_text_gltf(std::string_view asset_name) {
    constexpr std::string_view ext = ".gltf";
    // The comparison is case-sensitive, and any name that does not end in ".gltf" is read as
    // binary glTF.
    return asset_name.size() >= ext.size() &&
           asset_name.substr(asset_name.size() - ext.size()) == ext;
}

}  // namespace

// Needs no file access and does not touch the cache. The result is either a complete model or
// nullptr with `error` starting with the file's name; a half-built model is let go on failure.
ModelPtr parse_model(const std::string& bytes, std::string_view asset_name, std::string& error) {
    const std::string file(asset_name);
    const bool text = is_text_gltf(asset_name);
    tg::Model gltf;
    std::string err, warn;
    bool ok = false;
    // An exception thrown while loading leaves `ok` false, so it is reported in the same way as an
    // error that tinygltf returns.
    try {
        tg::TinyGLTF loader;
        loader.SetImageLoader(skip_image_bytes, nullptr);
        loader.SetFsCallbacks({no_file_exists, same_path, no_file_read, no_file_write, nullptr});
        if (text)
            ok = loader.LoadASCIIFromString(&gltf, &err, &warn, bytes.data(),
                                            static_cast<unsigned int>(bytes.size()), "");
        else
            ok = loader.LoadBinaryFromMemory(&gltf, &err, &warn,
                                             reinterpret_cast<const unsigned char*>(bytes.data()),
                                             static_cast<unsigned int>(bytes.size()), "");
    } catch (const std::exception& e) {
        err = e.what();
    }
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        // tinygltf's messages can span several lines; they are joined so that the error stays on
        // one line.
        for (char& c : err)
            if (c == '\n') c = ' ';
        error = file + (text ? ": not a valid glTF (" : ": not a valid binary glTF (") +
                (err.empty() ? "unreadable" : err) + ")";
        return nullptr;
    }
    auto model = std::make_shared<Model>();
    model->asset = file;
    // The initializers follow the order of the members: source, error, output, then the four
    // tables, left empty for run() to size.
    Parser parser{gltf, {}, *model, {}, {}, {}, {}};
    if (!parser.run()) {
        error = file + ": " + parser.error;
        return nullptr;
    }
    return model;
}

namespace {

// What is known about the last load of one asset name. Holding the model weakly means that an
// entry alone does not keep it in memory.
struct CacheEntry {
    size_t hash = 0, size = 0;
    std::optional<AssetStamp> stamp;   // the file the bytes came from, as it was then
    std::weak_ptr<const Model> model;  // alive while an instance or the recent list holds it
};

// Guards both g_cache and g_recent, and is held only for lookups and updates, not while a file is
// read or parsed.
std::mutex g_cache_mutex;
// std::less<> allows a lookup by string_view without building a string first.
std::map<std::string, CacheEntry, std::less<>> g_cache;
std::deque<ModelPtr> g_recent;  // the models loaded last, the latest first
std::atomic<uint64_t> g_parses{0};

// Puts `model` first among the recent ones, then lets go of the oldest that nothing but this
// list holds while more than kKeptRecentModels of those are kept.
void remember_recent(const ModelPtr& model) {
    if (auto it = std::find(g_recent.begin(), g_recent.end(), model); it != g_recent.end())
        g_recent.erase(it);
    g_recent.push_front(model);
    // The model being handed out counts as unused too: besides this list only the caller's
    // copy holds it, and the caller may let it go at once.
    auto unused = [&](const ModelPtr& m) { return m.use_count() <= (m == model ? 2 : 1); };
    size_t kept = static_cast<size_t>(std::count_if(g_recent.begin(), g_recent.end(), unused));
    // Goes from the oldest towards the latest. Models in use elsewhere are passed over: they stay
    // in the list and do not count towards the limit. erase() returns the element after the
    // removed one, so the next --it lands on the one before it.
    for (auto it = g_recent.end(); kept > kKeptRecentModels && it != g_recent.begin();) {
        --it;
        if (!unused(*it)) continue;
        it = g_recent.erase(it);
        --kept;
    }
}

}  // namespace

// Tries the stamp, then the bytes, then parses. With no asset source or no such file it logs,
// fills `error` if given and returns nullptr. Failures are not cached, so a broken file is read
// and parsed again at each call.
ModelPtr load_model(const AssetSource* assets, std::string_view asset_name, std::string* error) {
    // A file that is still the one the cached model came from is not even read again (a
    // level shows the same props dozens of times). The stamp is taken before the read: a file
    // replaced in between is only read and compared once more at the next load.
    std::optional<AssetStamp> stamp = assets ? assets->stamp(asset_name) : std::nullopt;
    if (stamp) {
        std::lock_guard lock(g_cache_mutex);
        auto it = g_cache.find(asset_name);
        // A matching stamp is not enough: the model may have been freed since, in which case
        // lock() gives null and the file is read after all.
        if (it != g_cache.end() && it->second.stamp == stamp)
            if (ModelPtr model = it->second.model.lock()) {
                remember_recent(model);
                return model;
            }
    }
    std::string e;
    std::optional<std::string> bytes = assets ? assets->read(asset_name) : std::nullopt;
    if (!bytes) {
        e = std::string(asset_name) + ": model file not found";
        log_error(e);
        if (error) *error = e;
        return nullptr;
    }
    // Sources without files, and files that changed identity but not content, are known
    // by their bytes.
    const size_t hash = std::hash<std::string>{}(*bytes);
    {
        // The lock was released for the read and is released again for the parse, so a slow file
        // does not hold up other threads. Two threads may therefore parse the same asset at once;
        // each gets a working model, and the later one takes over the entry.
        std::lock_guard lock(g_cache_mutex);
        auto it = g_cache.find(asset_name);
        if (it != g_cache.end() && it->second.hash == hash && it->second.size == bytes->size())
            if (ModelPtr model = it->second.model.lock()) {
                // Stores the new stamp, so that the next load of the unchanged file is answered
                // without reading it.
                it->second.stamp = stamp;
                remember_recent(model);
                return model;
            }
    }
    // Counted before the attempt, so failed parses are included.
    ++g_parses;
    ModelPtr model = parse_model(*bytes, asset_name, e);
    if (!model) {
        log_error(e);
        if (error) *error = e;
        return nullptr;
    }
    std::lock_guard lock(g_cache_mutex);
    remember_recent(model);
    // Clears out entries whose model is gone, under whatever name, so the map does not keep
    // growing with assets that are no longer used.
    std::erase_if(g_cache, [](const auto& entry) { return entry.second.model.expired(); });
    g_cache[std::string(asset_name)] = {hash, bytes->size(), std::move(stamp), model};
    return model;
}

// Models that callers still hold live on; the next load of the same name parses a separate new
// one.
void clear_model_cache() {
    std::lock_guard lock(g_cache_mutex);
    g_cache.clear();
    g_recent.clear();
}

size_t cached_model_count() {
    std::lock_guard lock(g_cache_mutex);
    // Entries whose model has been freed remain until the next successful parse, so they are left
    // out of the count here.
    return static_cast<size_t>(std::count_if(
        g_cache.begin(), g_cache.end(), [](const auto& e) { return !e.second.model.expired(); }));
}

// The total since the program started; clear_model_cache() does not reset it. The counter is
// atomic and needs no lock.
uint64_t model_parse_count() {
    return g_parses.load();
}

}  // namespace engine
