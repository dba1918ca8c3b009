/*
 * Maps shader names to kinds and stores a material's parameters in one map per type. set_shader
 * runs each name through shader_kind, so a material holds a known shader, and the getters fall
 * back when a name was never set.
 */
#include "engine/render/material.h"

#include "engine/core/log.h"

namespace engine {

ShaderKind shader_kind(std::string_view name, bool* known) {
    struct Entry {
        std::string_view name;
        ShaderKind kind;
    };
    static constexpr Entry kShaders[] = {
        {"Lit", ShaderKind::Lit},
        {"Unlit", ShaderKind::Unlit},
        {"Unlit/Transparent", ShaderKind::UnlitTransparent},
        {"Sprite", ShaderKind::Sprite},
        {"Line", ShaderKind::Line},
        {"Particle", ShaderKind::Particle},
        {"Text", ShaderKind::Text},
    };
    for (const Entry& e : kShaders)
        if (e.name == name) {
            if (known) *known = true;
            return e.kind;
        }
    if (known) *known = false;
    return ShaderKind::Unlit;
}

// Tests by exclusion: a kind added to ShaderKind counts as transparent unless it is named here.
bool shader_is_transparent(ShaderKind kind) {
    return kind != ShaderKind::Lit && kind != ShaderKind::Unlit;
}

Material::Material(std::string shader, std::string name) : name_(std::move(name)) {
    set_shader(std::move(shader));
}

void Material::set_shader(std::string shader) {
    bool known = false;
    kind_ = shader_kind(shader, &known);
    if (!known) {
        log_warning("Material '" + name_ + "': unknown shader \"" + shader + "\", using Unlit");
        // The name must agree with kind_, which shader_kind has already set to Unlit.
        shader = "Unlit";
    }
    shader_ = std::move(shader);
}

float Material::get_float(std::string_view name, float fallback) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? fallback : it->second;
}

Color Material::get_color(std::string_view name, Color fallback) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? fallback : it->second;
}

// Null means either never set or set to null.
TexturePtr Material::get_texture(std::string_view name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second;
}

}  // namespace engine
