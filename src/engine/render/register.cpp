// Template names and fields of the renderer's components.
#include <algorithm>
#include <array>

#include "engine/core/layers.h"
#include "engine/core/node.h"
#include "engine/core/templates.h"
#include "engine/render/billboard.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/model_instance.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/text_mesh.h"
#include "engine/render/trail_renderer.h"

namespace engine {

namespace {

// Reads j[key] into `out` when the key is there; false with the key named in the error
// when its value does not fit.
template <class T>
bool optional(const Json& j, const char* key, T& out, std::string& e) {
    // A missing key counts as success and leaves `out` alone, so whatever the caller put there
    // beforehand is the default.
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (read_json_value(*it, out, e)) return true;
    e = std::string("\"") + key + "\": " + e;
    return false;
}

// An enum by one of its names (in value order) or by its number.
template <class E, size_t N>
bool read_enum(const Json& j, const std::array<std::string_view, N>& names, E& out,
               std::string& e) {
    // The position in `names` becomes the enum's value, so the names must follow the enumerators,
    // which must run from 0 without gaps. With {"stretch", "tile"}, "tile" matches at i = 1 and
    // gives the enumerator of value 1.
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        for (size_t i = 0; i < N; ++i)
            if (names[i] == s) {
                out = static_cast<E>(i);
                return true;
            }
        e = "unknown value \"" + s + "\", expected one of";
        for (std::string_view n : names) e += " \"" + std::string(n) + "\"";
        return false;
    }
    // The numeric form accepts 0 to N - 1: with two names, 0 and 1 pass while 2 and -1 are
    // refused, so `out` never receives a value without a name.
    int v = 0;
    if (!read_json_value(j, v, e)) return false;
    if (v < 0 || v >= static_cast<int>(N)) {
        e = "value " + std::to_string(v) + " is out of range";
        return false;
    }
    out = static_cast<E>(v);
    return true;
}

template <class T, class E, size_t N>
std::function<bool(T&, const Json&, std::string&)> enum_field(
    E T::*member, const std::array<std::string_view, N>& names) {
    // Both the member pointer and the array of names are captured by copy, so the returned
    // function stays usable after the arguments of enum_field() are gone.
    return [member, names](T& c, const Json& j, std::string& e) {
        return read_enum(j, names, c.*member, e);
    };
}

// These tables are matched by position in read_enum(). Inserting or reordering a name changes the
// value that templates get, so each table must change together with its enum.
constexpr std::array<std::string_view, 3> kClearNames = {"color", "depth", "nothing"};
constexpr std::array<std::string_view, 2> kTextureModeNames = {"stretch", "tile"};
constexpr std::array<std::string_view, 3> kAlignmentNames = {"left", "center", "right"};
// Row by row from the top, three to a row: "middle_center" is index 3 + 1 = 4 and "lower_right" is
// 8.
constexpr std::array<std::string_view, 9> kAnchorNames = {
    "upper_left",   "upper_center", "upper_right",  "middle_left", "middle_center",
    "middle_right", "lower_left",   "lower_center", "lower_right"};

// A layer mask: an integer, or an array of the built-in layer names.
bool read_mask(const Json& j, LayerMask& out, std::string& e) {
    // An integer is taken as the bit pattern itself, so -1 sets every bit.
    if (j.is_number_integer()) {
        out = static_cast<LayerMask>(j.get<int64_t>());
        return true;
    }
    if (!j.is_array()) {
        e = "expected a mask (integer) or an array of layer names";
        return false;
    }
    Layers names;
    LayerMask mask = 0;
    for (const Json& n : j) {
        // An entry that is not a string takes the same path as an unknown name. dump() prints
        // either kind as JSON, so the error shows exactly what the template held.
        int i = n.is_string() ? names.find(n.get<std::string>()) : -1;
        if (i < 0) {
            e = "unknown layer " + n.dump();
            return false;
        }
        // One bit per layer index: layers 0 and 2 give 1 | 4 = 5. Repeating a name changes
        // nothing, and an empty array gives 0, a mask with no layer in it.
        mask |= 1u << i;
    }
    // Assigned only after every name was found, so a bad entry leaves the caller's mask as it was.
    out = mask;
    return true;
}

// Named parameters of one kind: {"_Progress": 0, ...}.
template <class V, class Set>
bool read_parameters(const Json& j, const char* what, std::string& e, Set set) {
    if (!j.is_object()) {
        e = std::string("\"") + what + "\" expects an object of named values";
        return false;
    }
    // `set` runs as soon as each value is read, so the entries before a bad one have already been
    // passed on. read_material() can accept that because its setters write to a new material or a
    // local list, which are dropped on failure.
    for (auto it = j.begin(); it != j.end(); ++it) {
        V v{};
        if (!read_json_value(*it, v, e)) {
            e = std::string(what) + " \"" + it.key() + "\": " + e;
            return false;
        }
        set(it.key(), std::move(v));
    }
    return true;
}

// {"shader": "Lit", "name": "Car", "color": "#FFF", "texture": "Assets/...",
//  "render_queue": 0, "floats": {"_Progress": 0}, "colors": {"_Tint": [1,1,1]},
//  "textures": {"_MaskTex": "Assets/..."}, "repeat": false, "mipmaps": false}. Textures
// load when the renderer is created; "repeat" tiles them, "mipmaps" filters them smoothly
// at a distance.
bool read_material(RenderComponent& r, const Json& j, std::string& e) {
    if (!j.is_object()) {
        e = "expected a material object";
        return false;
    }
    // Without a "shader" key the component keeps the shader it already has, or gets "Lit" when it
    // has no material. Only the shader name carries over; other settings of the old material are
    // not copied.
    std::string shader = r.shared_material() ? r.shared_material()->shader() : "Lit";
    if (!optional(j, "shader", shader, e)) return false;
    // A new material is built rather than the current one edited, since a shared material may be
    // in use by other components. The shader goes to the constructor, which is why it is read
    // ahead of the loop and skipped inside it.
    auto m = std::make_shared<Material>(shader);
    std::vector<std::pair<std::string, std::string>> textures;
    bool repeat = false, mipmaps = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        // Some branches below call their setter even when the read failed. That does no harm, as
        // the check at the end of the loop body then returns and the unfinished material is
        // dropped.
        bool ok = true;
        if (k == "shader") {
            continue;
        } else if (k == "repeat") {
            ok = read_json_value(*it, repeat, e);
        } else if (k == "mipmaps") {
            ok = read_json_value(*it, mipmaps, e);
        } else if (k == "name") {
            std::string name;
            ok = read_json_value(*it, name, e);
            m->set_name(std::move(name));
        } else if (k == "color") {
            Color c;
            ok = read_json_value(*it, c, e);
            m->set_color(c);
        } else if (k == "texture") {
            std::string asset;
            ok = read_json_value(*it, asset, e);
            // "texture" is shorthand for the "_MainTex" entry of "textures". Only the asset path
            // is queued here; no file is opened while the template is read.
            textures.emplace_back("_MainTex", std::move(asset));
        } else if (k == "render_queue") {
            ok = read_json_value(*it, m->render_queue, e);
        } else if (k == "floats") {
            ok = read_parameters<float>(*it, "floats", e,
                                        [&](const std::string& n, float v) { m->set_float(n, v); });
        } else if (k == "colors") {
            ok = read_parameters<Color>(*it, "colors", e,
                                        [&](const std::string& n, Color v) { m->set_color(n, v); });
        } else if (k == "textures") {
            ok = read_parameters<std::string>(*it, "textures", e,
                                              [&](const std::string& n, std::string v) {
                                                  textures.emplace_back(n, std::move(v));
                                              });
        } else {
            // Unknown keys are errors, so a misspelling such as "colour" fails with its name
            // instead of being passed over.
            e = "unknown material key \"" + k + "\"";
            return false;
        }
        if (!ok) return false;
    }
    // The component is touched only from here on, after every key was read. A failed material
    // therefore leaves the old one and its pending textures in place. The pending list is
    // replaced, not added to.
    r.set_shared_material(std::move(m));
    r.pending_textures = std::move(textures);
    r.pending_repeat = repeat;
    r.pending_mipmaps = mipmaps;
    return true;
}

// {"colors": [{"color": "#FFF", "time": 0}, ...], "alphas": [{"alpha": 1, "time": 0}, ...]}
bool read_gradient(const Json& j, Gradient& g, std::string& e) {
    if (!j.is_object()) {
        e = "expected {\"colors\": [...], \"alphas\": [...]}";
        return false;
    }
    // Keys are collected in a local gradient, so an error in any key leaves `g` as it was. On
    // success `g` is replaced as a whole: a list missing from the JSON ends up as a default
    // Gradient has it.
    Gradient out;
    for (const char* list : {"colors", "alphas"}) {
        auto it = j.find(list);
        if (it == j.end()) continue;
        if (!it->is_array()) {
            e = std::string("\"") + list + "\" expects an array of keys";
            return false;
        }
        for (const Json& k : *it) {
            if (!k.is_object()) {
                e = std::string("a key of \"") + list + "\" must be an object";
                return false;
            }
            float time = 0;
            if (!optional(k, "time", time, e)) return false;
            // The first letter is enough to tell the two lists apart: "colors" or "alphas". A
            // third list name would need its own test here.
            if (list[0] == 'c') {
                // A key may leave out either part: the color defaults to white, the alpha below to
                // 1, and the time to 0.
                Gradient::ColorKey key{Color::white(), time};
                if (!optional(k, "color", key.color, e)) return false;
                out.color_keys.push_back(key);
            } else {
                Gradient::AlphaKey key{1, time};
                if (!optional(k, "alpha", key.alpha, e)) return false;
                out.alpha_keys.push_back(key);
            }
        }
    }
    // Keys may come in any order; evaluation walks them by time.
    std::stable_sort(out.color_keys.begin(), out.color_keys.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    // The stable sort keeps keys of equal time in the order written. Two keys at 0.5 stay first
    // and second, so a hard step at that time does not flip.
    std::stable_sort(out.alpha_keys.begin(), out.alpha_keys.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    g = std::move(out);
    return true;
}

// Adds the fields shared by the components that draw with a material. T must derive from
// RenderComponent, because the member pointers and read_material() work on that base. The lambda
// still takes T&, the type the builder's setter signature asks for.
template <class T>
void add_common(ComponentTypeBuilder<T>& b) {
    b.field("sorting_order", &RenderComponent::sorting_order)
        .field("receive_shadows", &RenderComponent::receive_shadows)
        .field("material",
               std::function<bool(T&, const Json&, std::string&)>(
                   [](T& r, const Json& j, std::string& e) { return read_material(r, j, e); }));
}

}  // namespace

// Ties each component's template name to its type and each field name to a setter. Plain members
// are passed as member pointers; a field needing a check, a conversion or a second write gets a
// function that returns false with the reason in `e`. The strings are what templates spell out, so
// renaming one breaks the templates that use it.
void register_render_components(ComponentRegistry& registry) {
    registry.add<Camera>("Camera")
        .field("orthographic", &Camera::orthographic)
        .field("field_of_view", &Camera::field_of_view)
        .field("orthographic_size", &Camera::orthographic_size)
        .field("near_clip", &Camera::near_clip)
        .field("far_clip", &Camera::far_clip)
        .field("clear", enum_field(&Camera::clear, kClearNames))
        .field("background_color", &Camera::background_color)
        .field("culling_mask", std::function<bool(Camera&, const Json&, std::string&)>(
                                   [](Camera& c, const Json& j, std::string& e) {
                                       return read_mask(j, c.culling_mask, e);
                                   }))
        .field("depth", &Camera::depth)
        .field("viewport", std::function<bool(Camera&, const Json&, std::string&)>(
                               [](Camera& c, const Json& j, std::string& e) {
                                   Vec4 v;
                                   if (!read_json_value(j, v, e)) return false;
                                   // The four numbers are handed over in the order written, and
                                   // only after all of them were read, so a bad value leaves the
                                   // viewport unchanged.
                                   c.viewport = {v.x, v.y, v.z, v.w};
                                   return true;
                               }))
        // [width, height]: the camera draws into a render texture of that many pixels.
        .field("target_texture",
               std::function<bool(Camera&, const Json&, std::string&)>(
                   [](Camera& c, const Json& j, std::string& e) {
                       Vec2 size;
                       if (!read_json_value(j, size, e)) return false;
                       // The limits are tested before the cast to int, which cuts fractions: 0.5
                       // is refused rather than becoming a 0 pixel side, and 256.7 passes and
                       // gives 256.
                       if (size.x < 1 || size.y < 1 || size.x > 4096 || size.y > 4096)
                           return e = "a render texture is 1..4096 pixels a side", false;
                       c.target_texture = std::make_shared<Texture>(static_cast<int>(size.x),
                                                                    static_cast<int>(size.y));
                       // Marks the texture as one to be drawn into; it is created from a size
                       // alone, with no image data passed.
                       c.target_texture->set_render_target(true);
                       return true;
                   }))
        .field("main", &Camera::is_main)
        .field("shadow_map", &Camera::shadow_map)
        .field("fog", &Camera::fog)
        .field("fog_color", &Camera::fog_color)
        .field("fog_start", &Camera::fog_start)
        .field("fog_end", &Camera::fog_end);

    registry.add<Light>("Light")
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("ambient", &Light::ambient)
        .field("ground_ambient", std::function<bool(Light&, const Json&, std::string&)>(
                                     [](Light& l, const Json& j, std::string& e) {
                                         if (!read_json_value(j, l.ground_ambient, e)) return false;
                                         // Records that the template gave a ground color, which
                                         // the color value alone could not show. It is set only
                                         // after a successful read, so a failed one does not
                                         // switch it on.
                                         l.has_ground_ambient = true;
                                         return true;
                                     }))
        .field("shadows", &Light::shadows)
        .field("shadow_strength", &Light::shadow_strength)
        .field("shadow_resolution", &Light::shadow_resolution)
        .field("shadow_bias", &Light::shadow_bias);

    // The builder is kept in a variable because add_common() takes it by non-const reference; the
    // component's own fields are then added to the same builder.
    auto mesh = registry.add<MeshRenderer>("MeshRenderer");
    add_common(mesh);
    mesh.field("mesh", std::function<bool(MeshRenderer&, const Json&, std::string&)>(
                           [](MeshRenderer& r, const Json& j, std::string& e) {
                               r.mesh = meshes::from_json(j, e);
                               // Success is judged by the pointer. The result is assigned
                               // directly, so a failed read leaves the component without a mesh
                               // rather than with its former one.
                               return r.mesh != nullptr;
                           }));

    // A glTF model built below the node once it is created (see model_instance.h).
    registry.add<ModelInstance>("Model")
        .field("asset", &ModelInstance::asset)
        .field("required_nodes", &ModelInstance::required_nodes);

    auto sprite = registry.add<SpriteRenderer>("SpriteRenderer");
    add_common(sprite);
    sprite.field("color", &SpriteRenderer::color)
        .field("flip_x", &SpriteRenderer::flip_x)
        .field("flip_y", &SpriteRenderer::flip_y)
        // {"texture": "Assets/...png", "rect": [x, y, w, h], "pivot": [0.5, 0.5],
        //  "pixels_per_unit": 100}; the texture loads into the material when created.
        .field("sprite",
               std::function<bool(SpriteRenderer&, const Json&, std::string&)>(
                   [](SpriteRenderer& r, const Json& j, std::string& e) {
                       if (!j.is_object()) return e = "expected a sprite object", false;
                       // Keys left out keep the defaults of a new Sprite for pivot,
                       // pixels_per_unit and name. The rect differs: it starts from the zeros
                       // above and is always written, so leaving it out gives 0, 0, 0, 0.
                       auto s = std::make_shared<Sprite>();
                       Vec4 rect{0, 0, 0, 0};
                       std::string texture;
                       if (!optional(j, "rect", rect, e) || !optional(j, "pivot", s->pivot, e) ||
                           !optional(j, "pixels_per_unit", s->pixels_per_unit, e) ||
                           !optional(j, "name", s->name, e) || !optional(j, "texture", texture, e))
                           return false;
                       s->rect = {rect.x, rect.y, rect.z, rect.w};
                       // Queued under the same "_MainTex" name that the material's "texture" key
                       // uses. This appends to the list, and a sprite without a texture adds
                       // nothing.
                       if (!texture.empty()) r.pending_textures.emplace_back("_MainTex", texture);
                       r.sprite = std::move(s);
                       return true;
                   }));

    auto line = registry.add<LineRenderer>("LineRenderer");
    add_common(line);
    line.field("positions", &LineRenderer::positions)
        .field("use_world_space", &LineRenderer::use_world_space)
        .field("start_width", &LineRenderer::start_width)
        .field("end_width", &LineRenderer::end_width)
        .field("corner_vertices", &LineRenderer::corner_vertices)
        .field("loop", &LineRenderer::loop)
        .field("texture_mode", enum_field(&LineRenderer::texture_mode, kTextureModeNames))
        .field("color", std::function<bool(LineRenderer&, const Json&, std::string&)>(
                            [](LineRenderer& r, const Json& j, std::string& e) {
                                // A gradient in the form read by read_gradient(), not a single
                                // color as in the sprite and text components.
                                return read_gradient(j, r.color, e);
                            }));

    registry.add<Billboard>("Billboard")
        .field("view_size", &Billboard::view_size)
        .field("view_margin", &Billboard::view_margin);

    auto text = registry.add<TextMesh>("TextMesh");
    add_common(text);
    text.field("text", &TextMesh::text)
        .field("size", &TextMesh::size)
        .field("color", &TextMesh::color)
        .field("anchor", enum_field(&TextMesh::anchor, kAnchorNames))
        .field("alignment", enum_field(&TextMesh::alignment, kAlignmentNames));

    auto ps = registry.add<ParticleSystem>("ParticleSystem");
    add_common(ps);
    // Makes the setter for a field that takes one number or a pair. A plain 2 gives the range {2,
    // 2}, a fixed value; [1, 3] gives {1, 3}. The member pointer is captured by value, so the
    // setters do not depend on this local lambda.
    auto range = [](FloatRange ParticleSystem::*m) {
        return std::function<bool(ParticleSystem&, const Json&, std::string&)>(
            [m](ParticleSystem& p, const Json& j, std::string& e) {
                if (j.is_number()) {
                    p.*m = {j.get<float>(), j.get<float>()};
                    return true;
                }
                Vec2 v;
                if (!read_json_value(j, v, e)) return false;
                p.*m = {v.x, v.y};
                return true;
            });
    };
    ps.field("duration", &ParticleSystem::duration)
        .field("looping", &ParticleSystem::looping)
        .field("play_on_awake", &ParticleSystem::play_on_awake)
        .field("start_lifetime", range(&ParticleSystem::start_lifetime))
        .field("start_speed", range(&ParticleSystem::start_speed))
        .field("start_size", range(&ParticleSystem::start_size))
        .field("start_color", &ParticleSystem::start_color)
        .field("start_color_max", &ParticleSystem::start_color_max)
        .field("gravity_modifier", &ParticleSystem::gravity_modifier)
        .field("max_particles", &ParticleSystem::max_particles)
        .field("random_seed", std::function<bool(ParticleSystem&, const Json&, std::string&)>(
                                  [](ParticleSystem& p, const Json& j, std::string& e) {
                                      int v = 0;
                                      if (!read_json_value(j, v, e)) return false;
                                      // Read as a signed int and then converted, so a negative
                                      // seed is accepted and wraps: -1 becomes 4294967295.
                                      p.random_seed = static_cast<uint32_t>(v);
                                      return true;
                                  }))
        .field("rate_over_time", &ParticleSystem::rate_over_time)
        .field("cone_angle", &ParticleSystem::cone_angle)
        .field("shape_radius", &ParticleSystem::shape_radius)
        // [[time, count], ...]
        .field("bursts", std::function<bool(ParticleSystem&, const Json&, std::string&)>(
                             [](ParticleSystem& p, const Json& j, std::string& e) {
                                 std::vector<Vec2> v;
                                 if (!read_json_value(j, v, e)) return false;
                                 // Cleared only once the whole list was read, so a bad list keeps
                                 // the old bursts and a good one replaces them. The count loses
                                 // its fraction: [0.5, 12.9] is a burst of 12 at time 0.5.
                                 p.bursts.clear();
                                 for (Vec2 b : v) p.bursts.push_back({b.x, static_cast<int>(b.y)});
                                 return true;
                             }))
        // [[t, value], ...]
        .field("size_over_lifetime",
               std::function<bool(ParticleSystem&, const Json&, std::string&)>(
                   [](ParticleSystem& p, const Json& j, std::string& e) {
                       // The pairs are read straight into the curve's keys. Unlike in
                       // read_gradient(), no sort follows here.
                       return read_json_value(j, p.size_over_lifetime.keys, e);
                   }))
        .field("color_over_lifetime",
               std::function<bool(ParticleSystem&, const Json&, std::string&)>(
                   [](ParticleSystem& p, const Json& j, std::string& e) {
                       return read_gradient(j, p.color_over_lifetime, e);
                   }));

    auto trail = registry.add<TrailRenderer>("TrailRenderer");
    add_common(trail);
    trail.field("time", &TrailRenderer::time)
        .field("start_width", &TrailRenderer::start_width)
        .field("end_width", &TrailRenderer::end_width)
        .field("min_vertex_distance", &TrailRenderer::min_vertex_distance)
        .field("emitting", &TrailRenderer::emitting)
        .field("autodestruct", &TrailRenderer::autodestruct)
        .field("lie_flat", &TrailRenderer::lie_flat)
        .field("color", std::function<bool(TrailRenderer&, const Json&, std::string&)>(
                            [](TrailRenderer& r, const Json& j, std::string& e) {
                                // The same gradient form as the line's color, so a missing color
                                // or alpha in a key falls back to white or 1 here too.
                                return read_gradient(j, r.color, e);
                            }));
}

}  // namespace engine
