#pragma once
// Textures: RGBA8 pixels kept on the CPU side (so headless runs and tests can read them),
// uploaded by the GPU backend when first drawn and again after `mark_dirty`.
// A decoded picture keeps its file's bytes and decodes them at the first read of its pixels:
// its size is known at once (from the header), and a run that never draws it (headless)
// never pays for the decode.
// A texture made by its size alone (a render texture, a picture to be painted) holds no
// pixel memory until its pixels are first read or written: they then read as transparent
// black. A render texture is a texture that a camera draws into; its pixels are read back
// only on request, so its CPU copy is made only then (never in a run that does not draw).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Texture {
  public:
    // `rgba`: width x height x 4 bytes; empty (or of another size) for transparent black,
    // made at the first read.
    Texture(int width, int height, std::vector<uint8_t> rgba = {});
    // A 1x1 texture of one colour.
    static std::shared_ptr<Texture> solid(Color c);
    // A picture of PNG (or any format stb_image reads) bytes, sized from their header and
    // decoded at the first read of its pixels; nullptr (after a warning) when the header does
    // not read. Pixels that then fail to decode are logged and read as transparent black.
    static std::shared_ptr<Texture> decode(std::string bytes, std::string name = {});

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }
    // Row-major from the top row, 4 bytes a pixel; empty once released after an upload.
    const std::vector<uint8_t>& pixels() const {
        if (!encoded_.empty() || blank_) make_pixels();
        return pixels_;
    }
    // False while the pixels of a decoded picture have not been read yet.
    bool pixels_decoded() const { return encoded_.empty(); }
    // Whether the CPU copy of the pixels exists (false before the first read of a picture
    // or a texture made by its size, and once released).
    bool pixels_made() const { return encoded_.empty() && !blank_ && !released_; }
    // Writable pixels (a released texture gets back a cleared buffer of its size).
    std::vector<uint8_t>& mutable_pixels();

    // A picture that only the GPU needs once uploaded (UI pictures, read once and never
    // changed) lets a GPU backend drop its CPU copy after the upload. Headless runs keep it.
    bool release_after_upload = false;
    void release_pixels();
    bool pixels_released() const { return released_; }
    void mark_dirty() { ++version_; }
    uint64_t version() const { return version_; }

    bool is_render_target() const { return render_target_; }
    void set_render_target(bool rt) { render_target_ = rt; }

    // Sampling and wrapping, read by the GPU backend.
    bool filter_linear = true;
    bool repeat = false;
    // Linear filtering between mipmap levels (built on upload): tiling ground textures seen
    // at a grazing angle stay calm instead of shimmering.
    bool mipmaps = false;

    // Backend-owned GPU handle (0: not uploaded). Only the render backend touches it.
    uint32_t gpu_handle = 0;
    uint64_t gpu_version = 0;

  private:
    struct Encoded {};
    Texture(Encoded, int width, int height, std::string bytes);
    // Decodes the file's bytes, or makes the transparent pixels of a texture made by size.
    void make_pixels() const;

    int width_ = 0, height_ = 0;
    // The pixels, decoded from `encoded_` (the file's bytes, empty once decoded) when read.
    mutable std::vector<uint8_t> pixels_;
    mutable std::string encoded_;
    mutable bool blank_ = false;  // transparent black, not made yet
    uint64_t version_ = 1;
    bool render_target_ = false;
    bool released_ = false;
    std::string name_;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace engine
