// Template names and fields of the renderer's components.
#include "engine/core/layers.h"
#include "engine/core/node.h"
#include "engine/core/templates.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/text_mesh.h"
#include "engine/render/trail_renderer.h"

namespace engine {

namespace {

// A layer mask: an integer, or an array of the built-in layer names.
bool read_mask(const Json& j, LayerMask& out, std::string& e) {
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
        int i = n.is_string() ? names.find(n.get<std::string>()) : -1;
        if (i < 0) {
            e = "unknown layer " + n.dump();
            return false;
        }
        mask |= 1u << i;
    }
    out = mask;
    return true;
}

// {"shader": "Lit", "color": "#FFF", "texture": "Assets/...", "render_queue": 0,
//  "floats": {"_Progress": 0}, "colors": {"_Tint": [1,1,1]}}
bool read_material(RenderComponent& r, const Json& j, std::string& e) {
    if (!j.is_object()) {
        e = "expected a material object";
        return false;
    }
    auto m = std::make_shared<Material>(j.value(
        "shader", r.shared_material() ? r.shared_material()->shader() : std::string("Lit")));
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k == "shader") continue;
        if (k == "name") {
            std::string name;
            if (!read_json_value(*it, name, e)) return false;
            m->set_name(std::move(name));
        } else if (k == "color") {
            Color c;
            if (!read_json_value(*it, c, e)) return false;
            m->set_color(c);
        } else if (k == "texture") {
            if (!read_json_value(*it, r.pending_texture, e)) return false;
        } else if (k == "render_queue") {
            if (!read_json_value(*it, m->render_queue, e)) return false;
        } else if (k == "floats" && it->is_object()) {
            for (auto f = it->begin(); f != it->end(); ++f) {
                float v = 0;
                if (!read_json_value(*f, v, e)) return false;
                m->set_float(f.key(), v);
            }
        } else if (k == "colors" && it->is_object()) {
            for (auto f = it->begin(); f != it->end(); ++f) {
                Color v;
                if (!read_json_value(*f, v, e)) return false;
                m->set_color(f.key(), v);
            }
        } else {
            e = "unknown material key \"" + k + "\"";
            return false;
        }
    }
    r.set_shared_material(std::move(m));
    return true;
}

// [{"color": "#FFF", "time": 0}, ...] colour keys and [{"alpha": 1, "time": 0}] alpha keys.
bool read_gradient(const Json& j, Gradient& g, std::string& e) {
    if (!j.is_object()) {
        e = "expected {\"colors\": [...], \"alphas\": [...]}";
        return false;
    }
    Gradient out;
    if (j.contains("colors"))
        for (const Json& k : j["colors"]) {
            Gradient::ColorKey key;
            if (!k.is_object() || !read_json_value(k.value("color", Json("#FFFFFF")), key.color, e))
                return e.empty() ? (e = "bad colour key", false) : false;
            key.time = k.value("time", 0.0f);
            out.color_keys.push_back(key);
        }
    if (j.contains("alphas"))
        for (const Json& k : j["alphas"]) {
            if (!k.is_object()) {
                e = "bad alpha key";
                return false;
            }
            out.alpha_keys.push_back({k.value("alpha", 1.0f), k.value("time", 0.0f)});
        }
    g = std::move(out);
    return true;
}

template <class T>
void add_common(ComponentTypeBuilder<T>& b) {
    b.field("sorting_order", &RenderComponent::sorting_order)
        .field("receive_shadows", &RenderComponent::receive_shadows)
        .field("material",
               std::function<bool(T&, const Json&, std::string&)>(
                   [](T& r, const Json& j, std::string& e) { return read_material(r, j, e); }));
}

}  // namespace

void register_render_components(ComponentRegistry& registry) {
    registry.add<Camera>("Camera")
        .field("orthographic", &Camera::orthographic)
        .field("field_of_view", &Camera::field_of_view)
        .field("orthographic_size", &Camera::orthographic_size)
        .field("near_clip", &Camera::near_clip)
        .field("far_clip", &Camera::far_clip)
        .field("clear", std::function<bool(Camera&, const Json&, std::string&)>(
                            [](Camera& c, const Json& j, std::string& e) {
                                std::string s;
                                if (!read_json_value(j, s, e)) return false;
                                if (s == "color")
                                    c.clear = CameraClear::SolidColor;
                                else if (s == "depth")
                                    c.clear = CameraClear::DepthOnly;
                                else if (s == "nothing")
                                    c.clear = CameraClear::Nothing;
                                else
                                    return e = "clear is \"color\", \"depth\" or \"nothing\"",
                                           false;
                                return true;
                            }))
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
                                   c.viewport = {v.x, v.y, v.z, v.w};
                                   return true;
                               }))
        .field("main", &Camera::is_main)
        .field("shadow_map", &Camera::shadow_map);

    registry.add<Light>("Light")
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("ambient", &Light::ambient)
        .field("shadows", &Light::shadows)
        .field("shadow_strength", &Light::shadow_strength)
        .field("shadow_resolution", &Light::shadow_resolution)
        .field("shadow_bias", &Light::shadow_bias);

    auto mesh = registry.add<MeshRenderer>("MeshRenderer");
    add_common(mesh);
    mesh.field("mesh", std::function<bool(MeshRenderer&, const Json&, std::string&)>(
                           [](MeshRenderer& r, const Json& j, std::string& e) {
                               r.mesh = meshes::from_json(j, e);
                               return r.mesh != nullptr;
                           }));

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
                       auto s = std::make_shared<Sprite>();
                       Vec4 rect{0, 0, 0, 0};
                       if (j.contains("rect") && !read_json_value(j["rect"], rect, e)) return false;
                       s->rect = {rect.x, rect.y, rect.z, rect.w};
                       if (j.contains("pivot") && !read_json_value(j["pivot"], s->pivot, e))
                           return false;
                       s->pixels_per_unit = j.value("pixels_per_unit", 100.0f);
                       s->name = j.value("name", std::string());
                       r.pending_texture = j.value("texture", std::string());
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
        .field("texture_mode", &LineRenderer::texture_mode)
        .field("color", std::function<bool(LineRenderer&, const Json&, std::string&)>(
                            [](LineRenderer& r, const Json& j, std::string& e) {
                                return read_gradient(j, r.color, e);
                            }));

    auto text = registry.add<TextMesh>("TextMesh");
    add_common(text);
    text.field("text", &TextMesh::text)
        .field("size", &TextMesh::size)
        .field("color", &TextMesh::color)
        .field("anchor", &TextMesh::anchor)
        .field("alignment", &TextMesh::alignment);

    auto ps = registry.add<ParticleSystem>("ParticleSystem");
    add_common(ps);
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
                                 p.bursts.clear();
                                 for (Vec2 b : v) p.bursts.push_back({b.x, static_cast<int>(b.y)});
                                 return true;
                             }))
        // [[t, value], ...]
        .field("size_over_lifetime",
               std::function<bool(ParticleSystem&, const Json&, std::string&)>(
                   [](ParticleSystem& p, const Json& j, std::string& e) {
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
        .field("color", std::function<bool(TrailRenderer&, const Json&, std::string&)>(
                            [](TrailRenderer& r, const Json& j, std::string& e) {
                                return read_gradient(j, r.color, e);
                            }));
}

}  // namespace engine
