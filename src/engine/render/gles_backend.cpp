/*
 * Draws a prepared frame with OpenGL ES 3: the shadow map first, then each camera's items, then
 * the UI, and last the copy of the multisampled screen into the window. GL objects live in one
 * State, which builds programs on demand and keeps GPU copies of meshes and textures, keyed by
 * address and checked by owner and version. The GL state machine is shared between the steps, so
 * each one sets the depth mask, blending and scissor it relies on or counts on what the step
 * before left. Rows are bottom-first on the GPU and top-first in CPU pixels, so sampling a render
 * target and reading back both flip. A GL context has to be current for creation, drawing, reading
 * and destruction.
 */
#include "engine/render/gles_backend.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/render/mip_levels.h"
#include "engine/render/program_cache.h"

namespace engine {

namespace {

// Interleaved vertex: position, normal, colour, uv.
struct Vertex {
    // The member order and sizes are the GPU layout: 12 + 12 + 4 + 8 = 36 bytes per vertex.
    // set_attributes takes the offsets from here, but its component counts and types are written
    // out by hand and must change along with a member.
    float p[3];
    float n[3];
    uint8_t c[4];  // normalized RGBA, as the meshes keep it
    float uv[2];
};

// The text starts without a #version line, because program() puts that line and the KIND define in
// front, and GLSL ES wants #version first. The attribute locations 0 to 3 must match
// set_attributes. u_st scales the uv by its xy and shifts it by its zw, and v_shadow is the world
// position seen from the shadow map.
const char* kVertexShader = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
uniform mat4 u_mvp;
uniform mat4 u_model;
uniform mat3 u_normal_mat;
uniform mat4 u_shadow_vp;
uniform vec4 u_st;
out vec4 v_color;
out vec2 v_uv;
out vec3 v_normal;
out vec4 v_shadow;
out vec3 v_world;
void main() {
    vec4 wp = u_model * vec4(a_pos, 1.0);
    v_world = wp.xyz;
    gl_Position = u_mvp * vec4(a_pos, 1.0);
    v_color = a_color;
    v_uv = a_uv * u_st.xy + u_st.zw;
    v_normal = u_normal_mat * a_normal;
    v_shadow = u_shadow_vp * wp;
}
)";

// KIND 0 is lit, 1 opaque unlit, 2 keeps the alpha for blending. Points outside the shadow map
// count as lit; inside, nine samples around the point are averaged, so 3 blocked of 9 give lit =
// 0.67. A shadow strength of 0.5 then takes a sixth off the direct light and leaves the ambient
// alone. Fog follows a smooth curve: with a range of 10 to 30, a distance of 15 gives f = 0.25 and
// a fog share of about 0.16. Grey is mixed in last, so it also covers the fog.
const char* kFragmentShader = R"(
precision highp float;
precision highp sampler2DShadow;
in vec4 v_color;
in vec2 v_uv;
in vec3 v_normal;
in vec4 v_shadow;
in vec3 v_world;
uniform sampler2D u_tex;
uniform vec4 u_color;
uniform float u_grey;
uniform float u_fog_on;
uniform vec3 u_fog_color;
uniform vec2 u_fog_range;
uniform vec3 u_camera_pos;
#if KIND == 0
uniform sampler2DShadow u_shadow_map;
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform vec3 u_ground_ambient;
uniform float u_shadow_on;
uniform float u_shadow_strength;
uniform float u_shadow_bias;
uniform float u_shadow_texel;
uniform float u_receive;
uniform vec3 u_emission;
float shadow_light() {
    vec3 p = v_shadow.xyz / v_shadow.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float sum = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            sum += texture(u_shadow_map, vec3(p.xy + vec2(x, y) * u_shadow_texel, p.z - u_shadow_bias));
    return sum / 9.0;
}
#endif
out vec4 o_color;
void main() {
    vec4 base = v_color * u_color * texture(u_tex, v_uv);
#if KIND == 0
    vec3 n = normalize(v_normal);
    float ndl = max(dot(n, -u_light_dir), 0.0);
    float lit = 1.0;
    if (u_shadow_on > 0.5 && u_receive > 0.5 && ndl > 0.0) lit = shadow_light();
    // Hemisphere light: the sky's from above, the ground's from below.
    vec3 ambient = mix(u_ground_ambient, u_ambient, 0.5 + 0.5 * n.y);
    vec3 light = ambient + u_light_color * ndl * (1.0 - u_shadow_strength * (1.0 - lit));
    // Emission glows the same in light and shadow (lamps, lit signs).
    base.rgb = base.rgb * light + u_emission;
    base.a = 1.0;
#elif KIND == 1
    base.a = 1.0;
#endif
    if (u_fog_on > 0.5) {
        float f = clamp((distance(v_world, u_camera_pos) - u_fog_range.x) /
                        (u_fog_range.y - u_fog_range.x), 0.0, 1.0);
        base.rgb = mix(base.rgb, u_fog_color, f * f * (3.0 - 2.0 * f));
    }
    float g = dot(base.rgb, vec3(0.299, 0.587, 0.114));
    o_color = vec4(mix(base.rgb, vec3(g), u_grey), base.a);
}
)";

// Shadow casters need just their position, so this pair reads attribute 0 of the common vertex
// layout and ignores the rest. The colour written by the fragment part goes nowhere, as the shadow
// framebuffer has no colour buffer.
const char* kDepthVertex = R"(
layout(location = 0) in vec3 a_pos;
uniform mat4 u_mvp;
void main() { gl_Position = u_mvp * vec4(a_pos, 1.0); }
)";
const char* kDepthFragment = R"(
precision mediump float;
out vec4 o_color;
void main() { o_color = vec4(1.0); }
)";

constexpr int kScreenSamples = 4;  // multisampling of the screen (0 or 1: off)

// The programs, by what their fragment code does (the KIND the shaders are built with): lit,
// opaque unlit, and one that the blended kinds (transparent unlit, sprites, lines,
// particles, text) share, as they draw alike.
enum ProgramSlot { kLitProgram, kUnlitProgram, kBlendedProgram, kProgramSlots };

// Picks the program by shader kind alone. Whether an item really blends is decided in draw_item
// from the material's transparent(), so the shared program does not by itself turn blending on.
int program_slot(ShaderKind kind) {
    if (kind == ShaderKind::Lit) return kLitProgram;
    if (kind == ShaderKind::Unlit) return kUnlitProgram;
    return kBlendedProgram;
}

// A location of -1 means the program has no such uniform. GL silently ignores a glUniform call on
// -1, so the same drawing code can set uniforms that a given KIND leaves out.
struct Program {
    GLuint id = 0;
    GLint mvp = -1, model = -1, normal_mat = -1, shadow_vp = -1, st = -1, tex = -1, color = -1,
          grey = -1, shadow_map = -1, light_dir = -1, light_color = -1, ambient = -1,
          shadow_on = -1, shadow_strength = -1, shadow_bias = -1, shadow_texel = -1, receive = -1,
          emission = -1, ground_ambient = -1, fog_on = -1, fog_color = -1, fog_range = -1,
          camera_pos = -1;
};

// Builds `prog` through the cache and looks up its uniforms.
bool link(Program& prog, ProgramCache& cache, const std::string& name, const std::string& vs,
          const std::string& fs) {
    // A zero id is the cache's sign of failure; the locations then stay at -1 and the caller
    // records the failure.
    prog.id = cache.build(name, vs, fs);
    if (!prog.id) return false;
    // Uniforms that the compiler dropped or that sit in another KIND's branch come back as -1,
    // which is no error here. A misspelt name looks just the same, so check new names against the
    // shader text.
    auto u = [&](const char* n) { return glGetUniformLocation(prog.id, n); };
    prog.mvp = u("u_mvp");
    prog.model = u("u_model");
    prog.normal_mat = u("u_normal_mat");
    prog.shadow_vp = u("u_shadow_vp");
    prog.st = u("u_st");
    prog.tex = u("u_tex");
    prog.color = u("u_color");
    prog.grey = u("u_grey");
    prog.shadow_map = u("u_shadow_map");
    prog.light_dir = u("u_light_dir");
    prog.light_color = u("u_light_color");
    prog.ambient = u("u_ambient");
    prog.shadow_on = u("u_shadow_on");
    prog.shadow_strength = u("u_shadow_strength");
    prog.shadow_bias = u("u_shadow_bias");
    prog.shadow_texel = u("u_shadow_texel");
    prog.receive = u("u_receive");
    prog.emission = u("u_emission");
    prog.ground_ambient = u("u_ground_ambient");
    prog.fog_on = u("u_fog_on");
    prog.fog_color = u("u_fog_color");
    prog.fog_range = u("u_fog_range");
    prog.camera_pos = u("u_camera_pos");
    return true;
}

// The weak owner does not keep the mesh alive; it tells whether the address used as key still
// belongs to the same mesh. version is that of the last upload, and count the number of indices
// sent then.
struct GpuMesh {
    std::weak_ptr<const Mesh> owner;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    uint64_t version = 0;
};

// Serves two sorts of texture. Ordinary ones use tex with version and mip_version; render targets
// also have fbo and depth, and their width and height tell when the texture object was resized and
// the GPU side must be made anew.
struct GpuTexture {
    std::weak_ptr<Texture> owner;
    GLuint tex = 0;
    GLuint fbo = 0, depth = 0;  // render targets only
    int width = 0, height = 0;
    uint64_t version = 0;
    uint64_t mip_version = 0;  // the version whose mipmaps were built
    bool drawn = false;        // a render target that a camera has drawn into
};

// Needs the target vertex array and vertex buffer bound beforehand: GL stores the bound buffer in
// the vertex array with each pointer call. Later uploads into the same buffer need no new call.
void set_attributes() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, p));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, n));
    glEnableVertexAttribArray(2);
    // GL_TRUE scales the bytes to 0..1, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          (void*)offsetof(Vertex, c));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, uv));
}

// The positions decide the vertex count. Shorter or empty normal, colour and uv arrays are filled
// up with up, the default Rgba8 and (0, 0), and surplus entries are ignored, so a mesh may leave
// those arrays out.
void fill_vertices(const Mesh& m, std::vector<Vertex>& out) {
    out.resize(m.positions.size());
    for (size_t i = 0; i < m.positions.size(); ++i) {
        Vertex& v = out[i];
        const Vec3& p = m.positions[i];
        Vec3 n = i < m.normals.size() ? m.normals[i] : kUp;
        Rgba8 c = i < m.colors.size() ? m.colors[i] : Rgba8();
        Vec2 uv = i < m.uvs.size() ? m.uvs[i] : Vec2(0);
        v = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {c.v[0], c.v[1], c.v[2], c.v[3]}, {uv.x, uv.y}};
    }
}

// Whether a camera draws meshes to the screen, or a canvas shows a mesh renderer among its
// items; only such frames have edges that multisampling smooths.
bool draws_meshes_to_screen(const FrameData& frame) {
    // A pass into a render texture does not count, nor does a screen camera without items: a frame
    // with just a cleared background and canvases stays on the direct path.
    for (const CameraPass& pass : frame.cameras)
        if (!pass.target && (!pass.opaque.empty() || !pass.transparent.empty())) return true;
    for (const UiPass& up : frame.ui)
        if (!up.target && up.mesh_item) return true;
    return false;
}

}  // namespace

struct GlesBackend::State {
    // Programs are built at their first use (the launch view needs only the blended one);
    // one that does not build is logged once and its items are skipped.
    std::unique_ptr<ProgramCache> cache;
    // The index is both the slot and the KIND number compiled into the shader, so reordering
    // ProgramSlot means changing the #if tests in kFragmentShader too.
    Program programs[kProgramSlots];
    Program depth;
    bool program_failed[kProgramSlots] = {};
    bool depth_failed = false;
    // A single white texel, bound where an item has no usable texture; multiplying by it leaves
    // the vertex and material colours as they are.
    GLuint white = 0;
    GLuint dot = 0;  // soft round spot: particles without a texture of their own
    // One vertex array with its two buffers, refilled for each dynamic mesh and each UI item. Its
    // contents last just until the next such draw.
    GLuint stream_vao = 0, stream_vbo = 0, stream_ibo = 0;
    GLuint shadow_tex = 0, shadow_fbo = 0;
    int shadow_size = 0;
    // The screen is drawn multisampled into this buffer and resolved into the window at
    // the end of the frame: smooth edges on every GLES 3 device, whatever the window has.
    GLuint screen_fbo = 0, screen_color = 0, screen_depth = 0;
    GLuint resolve_fbo = 0, resolve_color = 0;  // single-sampled, the same format
    int screen_fbo_w = 0, screen_fbo_h = 0, samples = 0;
    // This frame draws meshes to the screen. Frames of UI alone (axis-aligned, alpha-edged
    // pictures, where multisampling changes no pixel) go straight into the window: software
    // drivers compile their resolve blits at first use, which would delay the launch view.
    bool multisample_frame = false;
    // Whether the multisampled buffer resolves straight into the window (same format); -1
    // until tried, 0: through the plain buffer.
    int direct_resolve = -1;
    // The keys are plain addresses and may outlive their objects. Use an entry only after
    // comparing its owner, as bind_mesh and texture_entry do.
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Texture*, GpuTexture> textures;
    // Shared by bind_mesh and draw_ui to save an allocation per draw. Whatever is in it must be
    // uploaded before the next call that fills it.
    std::vector<Vertex> scratch;
    std::vector<uint32_t> scratch_indices;
    // The size of the latest frame rendered. It sizes the multisampled buffer, and read_screen
    // still uses it after the frame is over.
    int screen_w = 0, screen_h = 0;
    uint64_t frames = 0;

    // Light and shadow of the frame being drawn, and the fog of the camera drawing (none
    // for the UI layer).
    const FrameData* frame = nullptr;
    Mat4 shadow_vp{1};
    const FogState* fog = nullptr;
    Vec3 camera_pos{0, 0, 0};

    // The GL context must still be current here, since GL objects are not freed by the C++
    // members. Names that are still 0 are ignored by the glDelete calls for textures, buffers and
    // framebuffers, so a half-built State from a failed create() can be destroyed too.
    ~State() {
        for (auto& [k, m] : meshes) free_mesh(m);
        for (auto& [k, t] : textures) free_texture(t);
        for (Program& p : programs)
            if (p.id) glDeleteProgram(p.id);
        if (depth.id) glDeleteProgram(depth.id);
        glDeleteTextures(1, &white);
        glDeleteTextures(1, &dot);
        glDeleteTextures(1, &shadow_tex);
        glDeleteFramebuffers(1, &shadow_fbo);
        free_screen();
        glDeleteVertexArrays(1, &stream_vao);
        glDeleteBuffers(1, &stream_vbo);
        glDeleteBuffers(1, &stream_ibo);
    }

    // The program of a slot, built now if it was not yet; null when it does not build.
    const Program* program(int slot) {
        // Three outcomes: a built program is returned at once, a failed slot gives null without
        // another attempt, and an untouched slot is built now. The failed flag matters because
        // this runs for each item drawn, and without it a broken shader would be compiled and
        // logged again for each of them.
        Program& p = programs[slot];
        if (p.id) return &p;
        if (program_failed[slot]) return nullptr;
        // For slot 0 this makes "#version 300 es" and "#define KIND 0", each on its own line. The
        // same header goes before both stages, and the cache entry gets the name "kind0".
        const std::string def = "#version 300 es\n#define KIND " + std::to_string(slot) + "\n";
        if (!link(p, *cache, "kind" + std::to_string(slot), def + kVertexShader,
                  def + kFragmentShader)) {
            program_failed[slot] = true;
            log_error("GLES backend: shader program " + std::to_string(slot) +
                      " does not build; what it draws is left out");
            return nullptr;
        }
        return &p;
    }
    // Same scheme as program(): built at first use, given up after one failure. draw_shadow has
    // cleared the map by the time it asks, so a null here leaves an empty map and lit surfaces
    // without shadows.
    const Program* depth_program() {
        if (depth.id) return &depth;
        if (depth_failed) return nullptr;
        const std::string header = "#version 300 es\n";
        if (!link(depth, *cache, "depth", header + kDepthVertex, header + kDepthFragment)) {
            depth_failed = true;
            log_error("GLES backend: the shadow map's program does not build; no shadows");
            return nullptr;
        }
        return &depth;
    }

    static void free_mesh(GpuMesh& m) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        // Resetting the entry also forgets the owner and the version, so a caller that goes on
        // using it must set the owner again.
        m = GpuMesh{};
    }
    static void free_texture(GpuTexture& t) {
        glDeleteTextures(1, &t.tex);
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteRenderbuffers(1, &t.depth);
        t = GpuTexture{};
    }

    // Frees GPU copies whose object died (pointers may be reused by new objects).
    void sweep() {
        // Erasing from an unordered_map invalidates just the erased iterator, and erase returns
        // the next one; the iterator is therefore advanced in the else branch alone.
        for (auto it = meshes.begin(); it != meshes.end();)
            if (it->second.owner.expired()) {
                free_mesh(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        for (auto it = textures.begin(); it != textures.end();)
            if (it->second.owner.expired()) {
                free_texture(it->second);
                it = textures.erase(it);
            } else {
                ++it;
            }
    }

    // Binds the mesh's vertex array; returns the index count.
    GLsizei bind_mesh(const std::shared_ptr<const Mesh>& mesh) {
        // Dynamic meshes are sent again at each draw and get no entry in the map, so their version
        // is not looked at. Binding the vertex array before the index buffer matters: the index
        // buffer binding is part of the vertex array.
        if (mesh->dynamic) {
            fill_vertices(*mesh, scratch);
            glBindVertexArray(stream_vao);
            glBindBuffer(GL_ARRAY_BUFFER, stream_vbo);
            glBufferData(GL_ARRAY_BUFFER, scratch.size() * sizeof(Vertex), scratch.data(),
                         GL_STREAM_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream_ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, mesh->indices.size() * 4, mesh->indices.data(),
                         GL_STREAM_DRAW);
            return static_cast<GLsizei>(mesh->indices.size());
        }
        GpuMesh& g = meshes[mesh.get()];
        if (g.owner.lock() != mesh) {  // new, or a dead mesh's address reused
            free_mesh(g);
            g.owner = mesh;
        }
        // Made once per mesh. With the vertex array bound, the index buffer binding and the
        // attribute pointers are recorded in it, so later draws bind the vertex array alone.
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
            set_attributes();
        }
        glBindVertexArray(g.vao);
        // Uploads only when the mesh has changed since the last upload. The vertex buffer has to
        // be bound again because GL_ARRAY_BUFFER is not part of the vertex array; the index buffer
        // came back with it.
        if (g.version != mesh->version()) {
            fill_vertices(*mesh, scratch);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            glBufferData(GL_ARRAY_BUFFER, scratch.size() * sizeof(Vertex), scratch.data(),
                         GL_STATIC_DRAW);
            // The factor 4 is the size of one 32-bit index and goes with GL_UNSIGNED_INT in the
            // draw calls.
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, mesh->indices.size() * 4, mesh->indices.data(),
                         GL_STATIC_DRAW);
            g.count = static_cast<GLsizei>(mesh->indices.size());
            g.version = mesh->version();
        }
        return g.count;
    }

    // Finds or makes the entry and makes sure it belongs to this very texture; an entry left by a
    // dead texture at the same address is emptied first. The reference survives later insertions
    // into the map, but not a sweep that erases the entry.
    GpuTexture& texture_entry(const TexturePtr& t) {
        GpuTexture& g = textures[t.get()];
        if (g.owner.lock() != t) {
            free_texture(g);
            g.owner = t;
        }
        return g;
    }

    // Makes (or resizes) a render target's texture and framebuffer.
    GpuTexture& target(const TexturePtr& t) {
        GpuTexture& g = texture_entry(t);
        // An unchanged size returns at once and binds nothing, so callers bind the framebuffer or
        // the texture themselves.
        if (g.fbo && g.width == t->width() && g.height == t->height()) return g;
        // Emptying the entry clears the owner that texture_entry has just set, hence the next
        // line. It also clears drawn, so after a resize read_texture answers false until a pass
        // draws into the target again.
        free_texture(g);
        g.owner = t;
        g.width = t->width();
        g.height = t->height();
        glGenTextures(1, &g.tex);
        glBindTexture(GL_TEXTURE_2D, g.tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g.width, g.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        // The default minifying filter wants mipmaps. With level 0 alone the texture would be
        // incomplete and sample as black, so a filter without mipmaps has to be set.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenRenderbuffers(1, &g.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, g.width, g.height);
        glGenFramebuffers(1, &g.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.tex, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            log_error("Render texture '" + t->name() + "' framebuffer is incomplete");
        return g;
    }

    // Binds a texture for sampling on unit 0; returns whether its rows are bottom-first
    // (render targets), which the caller flips in the uv transform.
    bool bind_texture(const TexturePtr& t) {
        // The texture unit is selected first because a bind goes to whichever unit is active, and
        // unit 1 belongs to the shadow map.
        glActiveTexture(GL_TEXTURE0);
        if (!t || t->width() <= 0 || t->height() <= 0) {
            glBindTexture(GL_TEXTURE_2D, white);
            return false;
        }
        if (t->is_render_target()) {
            GpuTexture& g = target(t);
            glBindTexture(GL_TEXTURE_2D, g.tex);
            return true;
        }
        GpuTexture& g = texture_entry(t);
        if (!g.tex) glGenTextures(1, &g.tex);
        glBindTexture(GL_TEXTURE_2D, g.tex);
        // Mipmaps count only together with linear filtering; a nearest-filtered texture keeps its
        // hard pixels even when mipmaps is set.
        const bool mips = t->mipmaps && t->filter_linear;
        // A changed version with pixels at hand is uploaded. If there are no pixels and they were
        // not released either, nothing is sent and the version stays behind, so a later bind tries
        // again once pixels exist.
        if (g.version != t->version() && !t->pixels().empty()) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, t->pixels().data());
            g.version = t->version();
            if (mips) {
                // Has to come before the pixels are released below, as the smaller levels are
                // computed from them.
                upload_mip_levels(*t);
                g.mip_version = g.version;
            }
            if (t->release_after_upload) t->release_pixels();
        } else if (g.version != t->version() && t->pixels_released()) {
            log_warning("Texture '" + t->name() + "' has no pixels left to upload");
            // Taking over the version keeps the warning to one per change instead of one per draw;
            // the picture uploaded earlier stays in use.
            g.version = t->version();
        }
        GLint filter = t->filter_linear ? GL_LINEAR : GL_NEAREST;
        GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        if (mips && g.mip_version != g.version) {
            // Mipmaps asked for after the upload, when the CPU copy may be gone.
            glGenerateMipmap(GL_TEXTURE_2D);
            g.mip_version = g.version;
        }
        // Set at each bind, not just at upload, so a change of filter or repeat on the texture
        // takes effect without a new version.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        mips ? GL_LINEAR_MIPMAP_LINEAR : filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        return false;
    }

    // Uploads the levels below the bound texture's picture, made from its pixels (the
    // driver's glGenerateMipmap would compile a blit program at first use).
    static void upload_mip_levels(const Texture& t) {
        // Each level is made from the one above. The call returns a fresh vector before level is
        // replaced, so above stays readable while it is being reduced, and must be taken anew
        // afterwards.
        std::vector<uint8_t> level;
        const uint8_t* above = t.pixels().data();
        int w = t.width(), h = t.height();
        // Runs on until both sides are 1, because GL treats a texture with missing levels as
        // incomplete when a mipmap filter is set. A picture of 8 by 2 needs 4 by 1, 2 by 1 and 1
        // by 1. A 1 by 1 picture needs no further level.
        for (int i = 1; w > 1 || h > 1; ++i) {
            int lw = 0, lh = 0;
            level = next_mip_level(above, w, h, lw, lh);
            above = level.data();
            w = lw;
            h = lh;
            glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         level.data());
        }
    }

    void free_screen() {
        glDeleteFramebuffers(1, &screen_fbo);
        glDeleteRenderbuffers(1, &screen_color);
        glDeleteRenderbuffers(1, &screen_depth);
        glDeleteFramebuffers(1, &resolve_fbo);
        glDeleteRenderbuffers(1, &resolve_color);
        // Zeroed so that screen_target and make_resolve_buffer see that nothing exists. The
        // resolve buffer goes along with the multisampled one, which keeps their sizes equal.
        screen_fbo = screen_color = screen_depth = resolve_fbo = resolve_color = 0;
        screen_fbo_w = screen_fbo_h = 0;
    }

    // The framebuffer that stands for the screen this frame: the multisampled one, or the
    // window's own when multisampling is off or cannot be made.
    GLuint screen_target() {
        // Zero is the window's own framebuffer. multisample_frame must be set for the frame before
        // the first call, or passes of one frame could end up in different framebuffers.
        if (samples <= 1 || !multisample_frame || screen_w <= 0 || screen_h <= 0) return 0;
        if (screen_fbo && screen_fbo_w == screen_w && screen_fbo_h == screen_h) return screen_fbo;
        free_screen();
        glGenRenderbuffers(1, &screen_color);
        glBindRenderbuffer(GL_RENDERBUFFER, screen_color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, screen_w, screen_h);
        glGenRenderbuffers(1, &screen_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, screen_depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, screen_w,
                                         screen_h);
        glGenFramebuffers(1, &screen_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, screen_fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  screen_color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  screen_depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            log_warning("Multisampled screen buffer is incomplete; drawing without it");
            free_screen();
            // Turns multisampling off for the rest of this backend's life, so the failed
            // allocation is not repeated each frame.
            samples = 0;
            return 0;
        }
        screen_fbo_w = screen_w;
        screen_fbo_h = screen_h;
        return screen_fbo;
    }

    // A multisampled buffer resolves only into one of its own format; where the window's
    // differs the samples go through a plain RGBA8 buffer of the screen's size, made then.
    bool make_resolve_buffer() {
        // An existing buffer always has the right size, as free_screen drops it whenever the
        // multisampled buffer is remade.
        if (resolve_fbo) return true;
        glGenRenderbuffers(1, &resolve_color);
        glBindRenderbuffer(GL_RENDERBUFFER, resolve_color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, screen_fbo_w, screen_fbo_h);
        glGenFramebuffers(1, &resolve_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, resolve_fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  resolve_color);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
        log_warning("Multisampled screen buffer cannot be resolved; drawing without it");
        // By now the frame has been drawn into the buffer freed here, so this one frame does not
        // reach the window; the following ones are drawn straight into it because samples is 0.
        free_screen();
        samples = 0;
        return false;
    }

    // Copies the multisampled screen into the window's framebuffer: in one blit where the
    // window's format matches (tried once), else through the plain RGBA8 buffer.
    void resolve_screen() {
        if (!multisample_frame || !screen_fbo || screen_fbo_w != screen_w ||
            screen_fbo_h != screen_h)
            return;
        // The scissor test also limits blits, and the last pass or clipped UI item has left its
        // own rectangle set.
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, screen_fbo);
        // The first resolve is the trial: a format mismatch makes GL raise an error instead of
        // copying. Success sets 1 and later frames return right after the blit without asking for
        // errors; failure sets 0 and this frame goes on through the plain buffer.
        if (direct_resolve != 0) {
            // Clears earlier errors, so that the check below is this blit's own.
            for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) continue;
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, screen_w, screen_h, 0, 0, screen_w, screen_h,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
            if (direct_resolve == 1) return;
            direct_resolve = glGetError() == GL_NO_ERROR ? 1 : 0;
            if (direct_resolve == 1) return;
        }
        if (!make_resolve_buffer()) return;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, screen_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_fbo);
        glBlitFramebuffer(0, 0, screen_w, screen_h, 0, 0, screen_w, screen_h, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        // The second step copies between single-sampled buffers, where GL ES converts between
        // normalized colour formats, so the window's format may differ here.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, screen_w, screen_h, 0, 0, screen_w, screen_h, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }

    void ensure_shadow_map(int size) {
        // The map is remade when the resolution changes. Frames without shadows ask for size 1, so
        // switching shadows off shrinks the map to a single texel and switching them on allocates
        // it again.
        if (shadow_tex && shadow_size == size) return;
        glDeleteTextures(1, &shadow_tex);
        glDeleteFramebuffers(1, &shadow_fbo);
        shadow_size = size;
        glGenTextures(1, &shadow_tex);
        glBindTexture(GL_TEXTURE_2D, shadow_tex);
        // 16 bits of depth over the shadow camera's range (tens of metres: steps under a
        // millimetre) are plenty for shadows, at half the memory of 24 (kept in 32 bits).
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The shader's sampler2DShadow needs this mode: a lookup then returns the result of
        // "reference <= stored depth", 1 for lit, instead of the depth itself. With linear
        // filtering the results of neighbouring texels may be blended.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadow_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex, 0);
        // There is no colour attachment, so drawing and reading colour are switched off for this
        // framebuffer.
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            log_error("Shadow map framebuffer is incomplete");
    }

    void draw_shadow(const ShadowPass& sp) {
        // A map exists even without shadows, because lit items always bind shadow_tex for their
        // shadow sampler.
        ensure_shadow_map(sp.enabled ? sp.resolution : 1);
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
        glViewport(0, 0, shadow_size, shadow_size);
        // glClear obeys the depth mask, and a UI item or transparent draw of the last frame may
        // have left it off.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        if (!sp.enabled || sp.casters.empty()) return;
        const Program* prog = depth_program();
        if (!prog) return;
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        // Back faces into the map keep lit faces from shadowing themselves.
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Moves the stored depths away from the light, by 1.5 times the slope plus 2 of the
        // smallest depth steps, so a surface does not darken itself where rounding would put it
        // behind its own depth. It adds to the bias the shader subtracts.
        glPolygonOffset(1.5f, 2.0f);
        glUseProgram(prog->id);
        for (const DrawItem& d : sp.casters) {
            Mat4 mvp = sp.view_projection * d.model;
            glUniformMatrix4fv(prog->mvp, 1, GL_FALSE, glm::value_ptr(mvp));
            GLsizei n = bind_mesh(d.mesh);
            glDrawElements(GL_TRIANGLES, n, GL_UNSIGNED_INT, nullptr);
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    void bind_target(const TexturePtr& target_tex, int x, int y, int w, int h) {
        if (target_tex) {
            GpuTexture& g = target(target_tex);
            g.drawn = true;
            glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
        } else {
            // The three cases end up in the texture's framebuffer, the multisampled buffer or the
            // window, and the caller need not know which.
            glBindFramebuffer(GL_FRAMEBUFFER, screen_target());
        }
        glViewport(x, y, w, h);
        // The viewport does not limit glClear, the scissor does. Without it a camera that covers
        // half the screen would clear the other half too.
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
    }

    // Draws one mesh with its material into the bound target. The item must have a material and a
    // mesh. Depth test, fog, camera position and frame are taken from what draw_camera or draw_ui
    // has set, while blending and the depth mask are set here for each item.
    void draw_item(const DrawItem& d, const Mat4& view_proj) {
        const Material& mat = *d.material;
        const Program* prog = program(program_slot(mat.kind()));
        if (!prog) return;
        const Program& p = *prog;
        glUseProgram(p.id);
        Mat4 mvp = view_proj * d.model;
        glUniformMatrix4fv(p.mvp, 1, GL_FALSE, glm::value_ptr(mvp));
        glUniformMatrix4fv(p.model, 1, GL_FALSE, glm::value_ptr(d.model));
        // The inverse transpose keeps normals at right angles to their surface when the model is
        // scaled unevenly. The shader normalizes the result, so its length does not matter.
        glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(d.model)));
        glUniformMatrix3fv(p.normal_mat, 1, GL_FALSE, glm::value_ptr(nm));
        Color c = mat.color();
        glUniform4f(p.color, c.r, c.g, c.b, c.a);
        glUniform1f(p.grey, mat.get_float("_Grey", 0));
        // The item's own texture wins over the material's. If both are missing, particles get the
        // soft dot and other kinds the white texel from bind_texture.
        TexturePtr tex = d.texture ? d.texture : mat.main_texture();
        bool flip = false;
        if (!tex && mat.kind() == ShaderKind::Particle) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, dot);
        } else {
            flip = bind_texture(tex);
        }
        glUniform1i(p.tex, 0);
        // Scale in r and g, offset in b and a. For a render target the whole transformed v is
        // mirrored: 1 - (v * g + a) equals v * -g + (1 - a), so with g = 1 and a = 0 a v of 0.25
        // becomes 0.75.
        Color st = mat.get_color("_MainTex_ST", Color(1, 1, 0, 0));
        if (flip)
            glUniform4f(p.st, st.r, -st.g, st.b, 1 - st.a);
        else
            glUniform4f(p.st, st.r, st.g, st.b, st.a);
        const bool additive =
            mat.kind() == ShaderKind::Particle && mat.get_float("_Additive") > 0.5f;
        // Additive particles go without fog, since blending towards the fog colour would make them
        // add that colour to the picture. A material opts out with _Fog at 0.5 or less, and in the
        // UI layer fog is null.
        const bool fogged = fog && fog->enabled && !additive && mat.get_float("_Fog", 1) > 0.5f;
        glUniform1f(p.fog_on, fogged ? 1.0f : 0.0f);
        if (fogged) {
            glUniform3f(p.fog_color, fog->color.r, fog->color.g, fog->color.b);
            glUniform2f(p.fog_range, fog->start, fog->end);
            glUniform3f(p.camera_pos, camera_pos.x, camera_pos.y, camera_pos.z);
        }
        if (mat.kind() == ShaderKind::Lit) {
            const LightState& l = frame->light;
            glUniform3f(p.light_dir, l.direction.x, l.direction.y, l.direction.z);
            glUniform3f(p.light_color, l.color.r * l.intensity, l.color.g * l.intensity,
                        l.color.b * l.intensity);
            glUniform3f(p.ambient, l.ambient.r, l.ambient.g, l.ambient.b);
            glUniform3f(p.ground_ambient, l.ground_ambient.r, l.ground_ambient.g,
                        l.ground_ambient.b);
            glUniformMatrix4fv(p.shadow_vp, 1, GL_FALSE, glm::value_ptr(shadow_vp));
            glUniform1f(p.shadow_on, frame->shadow.enabled ? 1.0f : 0.0f);
            glUniform1f(p.shadow_strength,
                        frame->shadow.strength * mat.get_float("_ShadowStrength", 1.0f));
            glUniform1f(p.shadow_bias, frame->shadow.bias);
            // The width of one texel in uv, the step between the nine shadow samples: 1/1024 for a
            // map of 1024.
            glUniform1f(p.shadow_texel, 1.0f / static_cast<float>(std::max(shadow_size, 1)));
            glUniform1f(p.receive, d.receive_shadows ? 1.0f : 0.0f);
            const Color e = mat.get_color("_EmissionColor", Color(0, 0, 0));
            glUniform3f(p.emission, e.r, e.g, e.b);
            // The shadow map sits on unit 1 beside the colour texture on unit 0. Unit 0 is made
            // active again because later texture binds expect it.
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, shadow_tex);
            glUniform1i(p.shadow_map, 1);
            glActiveTexture(GL_TEXTURE0);
        }
        if (mat.transparent()) {
            // Colour is weighted by source alpha and either covers or adds to what is there. Alpha
            // has its own factors so that the target collects coverage: 0.5 over 0.5 gives 0.5 +
            // 0.5 * 0.5 = 0.75.
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
            // Blended items are still tested against the opaque depth but leave none of their own,
            // so one does not cut out another drawn after it.
            glDepthMask(GL_FALSE);
        } else {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        }
        GLsizei n = bind_mesh(d.mesh);
        glDrawElements(GL_TRIANGLES, n, GL_UNSIGNED_INT, nullptr);
    }

    // Order matters: target and scissor first, then the clear, then opaque items, which fill the
    // depth buffer that the transparent ones are tested against.
    void draw_camera(const CameraPass& pass) {
        bind_target(pass.target, pass.x, pass.y, pass.width, pass.height);
        // The previous pass may have ended with depth writes off, and the depth clear would then
        // do nothing.
        glDepthMask(GL_TRUE);
        if (pass.clear == CameraClear::SolidColor) {
            glClearColor(pass.background.r, pass.background.g, pass.background.b,
                         pass.background.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (pass.clear == CameraClear::DepthOnly) {
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        Mat4 vp = pass.projection * pass.view;
        // Points into the pass for the length of this call; it is set back to null below so that
        // UI meshes are drawn without fog.
        fog = &pass.fog;
        camera_pos = pass.position;
        for (const DrawItem& d : pass.opaque) draw_item(d, vp);
        for (const DrawItem& d : pass.transparent) draw_item(d, vp);
        fog = nullptr;
        glDepthMask(GL_TRUE);
    }

    // Draws either a mesh item through draw_item or a canvas item through the stream buffers. If
    // mesh_item is null, item must be set. bind_target resets the scissor each time, so one item's
    // clip does not carry over to the next.
    void draw_ui(const UiPass& up) {
        bind_target(up.target, up.x, up.y, up.width, up.height);
        if (up.mesh_item) {
            // Over the canvases drawn so far, like them: no depth test.
            glDisable(GL_DEPTH_TEST);
            draw_item(*up.mesh_item, up.view_projection);
            return;
        }
        const UiDrawItem& item = *up.item;
        if (item.clip) {
            // The clip rectangle is cut to the pass's own area, both in target pixels. With a pass
            // from 0 to 800 and a clip at x = 700 of width 200, x runs from 700 to 800. Rectangles
            // that do not meet give a size of 0 and draw nothing; a negative size would be a GL
            // error and leave the old scissor in force.
            int x0 = std::max(up.x, static_cast<int>(item.clip_rect.x));
            int y0 = std::max(up.y, static_cast<int>(item.clip_rect.y));
            int x1 = std::min(up.x + up.width,
                              static_cast<int>(item.clip_rect.x + item.clip_rect.width));
            int y1 = std::min(up.y + up.height,
                              static_cast<int>(item.clip_rect.y + item.clip_rect.height));
            glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
        }
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        const Program* prog = program(kBlendedProgram);
        if (!prog) return;
        const Program& p = *prog;
        glUseProgram(p.id);
        glUniformMatrix4fv(p.mvp, 1, GL_FALSE, glm::value_ptr(up.view_projection));
        glUniform4f(p.color, 1, 1, 1, 1);
        glUniform1f(p.grey, item.grey);
        // With fog off this program's result does not depend on the world position or the normal,
        // so the model and normal matrices are not set and may hold values of an earlier draw.
        glUniform1f(p.fog_on, 0.0f);
        // A render target is shown with v turned into 1 - v, because its first row is the bottom
        // one.
        bool flip = bind_texture(item.texture);
        glUniform1i(p.tex, 0);
        if (flip)
            glUniform4f(p.st, 1, -1, 0, 1);
        else
            glUniform4f(p.st, 1, 1, 0, 0);
        scratch.resize(item.vertices.size());
        for (size_t i = 0; i < item.vertices.size(); ++i) {
            const UiVertex& v = item.vertices[i];
            // The vertex colour is turned into the four normalized bytes that the common vertex
            // layout expects.
            const Rgba8 c(v.color);
            scratch[i] = {{v.position.x, v.position.y, v.position.z},
                          {0, 0, -1},
                          {c.v[0], c.v[1], c.v[2], c.v[3]},
                          {v.uv.x, v.uv.y}};
        }
        scratch_indices.clear();
        // UI indices have 16 bits and are widened to 32 here, so both users of the stream buffers
        // draw with GL_UNSIGNED_INT.
        for (uint16_t i : item.indices)
            if (i < item.vertices.size()) scratch_indices.push_back(i);
        glBindVertexArray(stream_vao);
        glBindBuffer(GL_ARRAY_BUFFER, stream_vbo);
        glBufferData(GL_ARRAY_BUFFER, scratch.size() * sizeof(Vertex), scratch.data(),
                     GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream_ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, scratch_indices.size() * 4, scratch_indices.data(),
                     GL_STREAM_DRAW);
        // The count is rounded down to whole triangles: 7 indices draw 6, fewer than 3 draw
        // nothing.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(scratch_indices.size() / 3 * 3),
                       GL_UNSIGNED_INT, nullptr);
    }
};

// Returns null when no GL context is current or the UI program does not build, so callers must
// check. The other programs are not tried here, and a failure of theirs shows up later as a logged
// error and left-out items.
std::unique_ptr<GlesBackend> GlesBackend::create(const std::string& program_cache_folder) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version) {
        log_error("GLES backend: no current GL context");
        return nullptr;
    }
    auto s = std::make_unique<State>();
    s->cache = std::make_unique<ProgramCache>(program_cache_folder);
    // The program of the UI (and of the launch view) now: a driver that cannot build our
    // shaders gives no renderer rather than empty frames.
    if (!s->program(kBlendedProgram)) return nullptr;
    glGenTextures(1, &s->white);
    glBindTexture(GL_TEXTURE_2D, s->white);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // White with a smooth round falloff in alpha, so untextured particles are soft dots.
    constexpr int kDot = 64;
    std::vector<uint8_t> dot(kDot * kDot * 4, 255);
    for (int y = 0; y < kDot; ++y)
        for (int x = 0; x < kDot; ++x) {
            // Texel centres are mapped to -1..1, and r is the distance from the middle. Alpha is
            // full up to r = 0.6 and falls smoothly to 0 at r = 1: at r = 0.8 the ramp is 0.5 and
            // the alpha about half. The corners, where r is above 1, are clamped to 0.
            float dx = (x + 0.5f) / kDot * 2 - 1, dy = (y + 0.5f) / kDot * 2 - 1;
            float r = std::sqrt(dx * dx + dy * dy);
            float a = std::clamp((1 - r) * 2.5f, 0.0f, 1.0f);
            dot[(y * kDot + x) * 4 + 3] = static_cast<uint8_t>(a * a * (3 - 2 * a) * 255);
        }
    glGenTextures(1, &s->dot);
    glBindTexture(GL_TEXTURE_2D, s->dot);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kDot, kDot, 0, GL_RGBA, GL_UNSIGNED_BYTE, dot.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenVertexArrays(1, &s->stream_vao);
    glGenBuffers(1, &s->stream_vbo);
    glGenBuffers(1, &s->stream_ibo);
    // The buffers must be bound while the vertex array is, so that set_attributes ties them
    // together. Unbinding it afterwards keeps later index buffer binds out of it.
    glBindVertexArray(s->stream_vao);
    glBindBuffer(GL_ARRAY_BUFFER, s->stream_vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s->stream_ibo);
    set_attributes();
    glBindVertexArray(0);
    GLint max_samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    // Takes fewer samples where the driver offers fewer; 0 or 1 makes screen_target use the window
    // directly.
    s->samples = std::min(kScreenSamples, static_cast<int>(max_samples));
    log_info(std::string("GLES backend on ") + version + " (" +
             reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + "), " +
             std::to_string(s->samples) + "x multisampling, UI shader program " +
             (s->cache->stats().loaded ? "from the cache" : "compiled") +
             " (the others at first use)");
    return std::unique_ptr<GlesBackend>(new GlesBackend(std::move(s)));
}

GlesBackend::GlesBackend(std::unique_ptr<State> state) : s_(std::move(state)) {}
// Defined here because State is complete only in this file, and unique_ptr needs the full type to
// delete it.
GlesBackend::~GlesBackend() = default;

// Draws one frame and leaves the window's framebuffer bound; swapping buffers is left to the
// caller. The frame is borrowed: State points into it while drawing and drops the pointer before
// returning.
void GlesBackend::render(const FrameData& frame) {
    State& s = *s_;
    s.frame = &frame;
    s.screen_w = frame.screen_width;
    s.screen_h = frame.screen_height;
    glDisable(GL_CULL_FACE);
    // Set before the first pass, since screen_target uses it to pick the framebuffer for the whole
    // frame.
    s.multisample_frame = draws_meshes_to_screen(frame);
    s.shadow_vp = frame.shadow.view_projection;
    // Comes before the cameras because their lit items sample this map. The scissor test is off at
    // this point, so the clear reaches the whole map.
    s.draw_shadow(frame.shadow);
    bool screen_cleared = false;
    for (const CameraPass& pass : frame.cameras) {
        if (!pass.target) screen_cleared = true;
        s.draw_camera(pass);
    }
    if (!screen_cleared) {
        // Nothing drew to the screen: start from black rather than last frame's leftovers.
        glBindFramebuffer(GL_FRAMEBUFFER, s.screen_target());
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, frame.screen_width, frame.screen_height);
        glClearColor(0, 0, 0, 1);
        // The mask has to be on for the depth part of the clear, as drawing may have left it off.
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const UiPass& up : frame.ui) s.draw_ui(up);
    // After the UI, which is drawn into the same buffer as the cameras; anything drawn to the
    // screen later than this would miss the window in a multisampled frame.
    s.resolve_screen();
    // The next frame starts with the shadow map's clear, which a scissor rectangle left on would
    // cut short.
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    s.frame = nullptr;
    // Dead objects are looked for once in 60 frames, so their GPU memory may linger that long. A
    // new object at an old address does not have to wait, as the owner checks at binding handle
    // it.
    if (++s.frames % 60 == 0) s.sweep();
}

// Reads the window's framebuffer, not the multisampled one, so it depends on render() having
// resolved the frame. Before the first frame the size is 0 and the answer is false; w and h are
// set in either case.
bool GlesBackend::read_screen(std::vector<uint8_t>& rgba, int& w, int& h) {
    w = s_->screen_w;
    h = s_->screen_h;
    if (w <= 0 || h <= 0) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Widening before the multiplication keeps the byte count from overflowing int.
    std::vector<uint8_t> raw(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    rgba.resize(raw.size());
    size_t row = static_cast<size_t>(w) * 4;
    // GL gives the bottom row first, so rows are copied in reverse: with h = 3, output row 0 comes
    // from raw row 2 and row 2 from raw row 0.
    for (int y = 0; y < h; ++y)
        std::memcpy(rgba.data() + row * y, raw.data() + row * (h - 1 - y), row);
    return glGetError() == GL_NO_ERROR;
}

// Answers false for a texture that has no render target here or that no pass has drawn into since
// it was made or resized. The pixels of the texture are left untouched in that case.
bool GlesBackend::read_texture(Texture& texture) {
    auto it = s_->textures.find(&texture);
    if (it == s_->textures.end() || !it->second.fbo || !it->second.drawn) return false;
    GpuTexture& g = it->second;
    glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    std::vector<uint8_t> raw(static_cast<size_t>(g.width) * g.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, g.width, g.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The texture object may have been resized since its last pass. The GPU copy then has the old
    // size and its rows would not fit the new pixel layout.
    if (texture.width() != g.width || texture.height() != g.height) return false;
    auto& px = texture.mutable_pixels();
    size_t row = static_cast<size_t>(g.width) * 4;
    // Turned over like the screen, so the CPU copy has its top row first.
    for (int y = 0; y < g.height; ++y)
        std::memcpy(px.data() + row * y, raw.data() + row * (g.height - 1 - y), row);
    return true;
}

}  // namespace engine
