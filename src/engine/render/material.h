#pragma once
// Materials: a shader by name plus named parameters (floats, colours, textures) that the
// shader reads, e.g. "_Color", "_MainTex", "_Progress". Renderers hold a shared material;
// a renderer that changes its material gets its own copy first (see RenderComponent).
//
// Shaders:
//   "Lit"               vertex colour x "_Color" x "_MainTex", ambient + diffuse from the
//                       directional light, receives the shadow map ("_ShadowStrength"),
//                       plus "_EmissionColor" (rgb, default black) that glows unlit.
//   "Unlit"             vertex colour x "_Color" x "_MainTex", opaque.
//   "Unlit/Transparent" the same, alpha-blended, drawn after opaque geometry.
//   "Sprite"            texture x colour, alpha-blended.
//   "Line"              texture x vertex colour x "_Color", alpha-blended.
//   "Particle"          texture x vertex colour, alpha-blended ("_Additive" 1: additive).
//   "Text"              glyph coverage (texture's alpha) x vertex colour, alpha-blended.
// Texture tiling is "_MainTex_ST" as a colour (scale x, scale y, offset x, offset y).
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace engine {

enum class ShaderKind { Lit, Unlit, UnlitTransparent, Sprite, Line, Particle, Text };

// The shader of a name; unknown names give Unlit and `known` false.
ShaderKind shader_kind(std::string_view name, bool* known = nullptr);
// Whether a shader blends (drawn back to front after opaque geometry).
bool shader_is_transparent(ShaderKind kind);

class Material {
  public:
    explicit Material(std::string shader = "Lit", std::string name = {});

    const std::string& shader() const { return shader_; }
    ShaderKind kind() const { return kind_; }
    // Changing the shader logs a warning for an unknown name and uses "Unlit".
    void set_shader(std::string shader);
    const std::string& name() const { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }
    bool transparent() const { return shader_is_transparent(kind_); }

    // Draw order within transparent geometry of one camera: higher draws later.
    int render_queue = 0;

    // Parameters. Getters return `fallback` for names never set.
    void set_float(const std::string& name, float v) { floats_[name] = v; }
    float get_float(std::string_view name, float fallback = 0) const;
    bool has_float(std::string_view name) const { return floats_.find(name) != floats_.end(); }
    void set_color(const std::string& name, Color c) { colors_[name] = c; }
    Color get_color(std::string_view name, Color fallback = Color::white()) const;
    bool has_color(std::string_view name) const { return colors_.find(name) != colors_.end(); }
    void set_texture(const std::string& name, TexturePtr t) { textures_[name] = std::move(t); }
    TexturePtr get_texture(std::string_view name) const;

    // Shorthands for "_Color" and "_MainTex".
    Color color() const { return get_color("_Color"); }
    void set_color(Color c) { set_color("_Color", c); }
    TexturePtr main_texture() const { return get_texture("_MainTex"); }
    void set_main_texture(TexturePtr t) { set_texture("_MainTex", std::move(t)); }

    // An independent copy (textures stay shared).
    std::shared_ptr<Material> clone() const { return std::make_shared<Material>(*this); }

  private:
    std::string shader_;
    ShaderKind kind_ = ShaderKind::Lit;
    std::string name_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, TexturePtr, std::less<>> textures_;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine
