#pragma once
// Textures: RGBA8 pixels kept on the CPU side (so headless runs and tests can read them),
// uploaded by the GPU backend when first drawn and again after `mark_dirty`.
// A decoded picture keeps its file's bytes and decodes them at the first read of its pixels:
// its size is known at once (from the header), and a run that never draws it (headless)
// never pays for the decode.
// A deferred picture knows only its size (from its file's header) and reads its file at the
// first read of its pixels: a world that is not drawn holds none of its bytes.
// A texture made by its size alone (a render texture, a picture to be painted) holds no
// pixel memory until its pixels are first read or written: they then read as transparent
// black. A render texture is a texture that a camera draws into; its pixels are read back
// only on request, so its CPU copy is made only then (never in a run that does not draw).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
    // The size a picture's header gives (the first bytes of its file may do), when it reads
    // and is within what a GPU takes; nullopt otherwise, without a warning.
    struct Size {
        int width = 0, height = 0;
    };
    static std::optional<Size> header_size(std::string_view bytes);
    // Where a deferred picture gets its file's bytes; nullopt when they cannot be read.
    using ByteReader = std::function<std::optional<std::string>()>;
    // A picture of `width` x `height` pixels (from its header) whose bytes `read` gives at
    // the first read of its pixels, decoded then; bytes that cannot be read or decode to
    // another size are logged and read as transparent black.
    static std::shared_ptr<Texture> deferred(int width, int height, ByteReader read,
                                             std::string name = {});

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }
    // Row-major from the top row, 4 bytes a pixel; empty once released after an upload.
    const std::vector<uint8_t>& pixels() const {
        if (pixels_pending()) make_pixels();
        return pixels_;
    }
    // False while the pixels of a decoded picture have not been read yet.
    bool pixels_decoded() const { return encoded_.empty() && !read_; }
    // Whether the CPU copy of the pixels exists (false before the first read of a picture
    // or a texture made by its size, and once released).
    bool pixels_made() const { return pixels_decoded() && !blank_ && !released_; }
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
    bool pixels_pending() const { return !encoded_.empty() || read_ || blank_; }
    // Decodes the file's bytes (read first for a deferred picture), or makes the transparent
    // pixels of a texture made by size.
    void make_pixels() const;

    int width_ = 0, height_ = 0;
    // The pixels, decoded from `encoded_` (the file's bytes, empty once decoded) when read.
    mutable std::vector<uint8_t> pixels_;
    mutable std::string encoded_;
    mutable ByteReader read_;     // a deferred picture's, until its pixels are first read
    mutable bool blank_ = false;  // transparent black, not made yet
    uint64_t version_ = 1;
    bool render_target_ = false;
    bool released_ = false;
    std::string name_;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace engine
