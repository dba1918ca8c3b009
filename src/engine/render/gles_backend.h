#pragma once
// The OpenGL ES 3.0 backend. It needs a current GL context on the calling thread (the SDL
// layer makes one, for a window or offscreen); every call must come from that thread.
// GPU copies of meshes and textures are cached by object and freed once the object dies.
#include <memory>
#include <string>

#include "engine/render/frame.h"

namespace engine {

class GlesBackend : public RenderBackend {
  public:
    // Compiles the shaders, or loads them from the program cache in `program_cache_folder`
    // ("" for none; program_cache.h); nullptr (with a logged reason) when the context cannot.
    static std::unique_ptr<GlesBackend> create(const std::string& program_cache_folder = "");
    ~GlesBackend() override;

    const char* name() const override { return "gles3"; }
    void render(const FrameData& frame) override;
    bool read_screen(std::vector<uint8_t>& rgba, int& w, int& h) override;
    bool read_texture(Texture& texture) override;

    struct State;

  private:
    explicit GlesBackend(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};

}  // namespace engine
