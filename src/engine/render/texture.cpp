/*
 * Keeps a picture in its cheapest form until someone asks for its pixels. A texture waits as
 * encoded bytes, as a reader callback or as a blank flag, and the first read or write turns that
 * state into RGBA bytes through make_pixels, which clears the state so that the work happens once.
 * Width and height are fixed at construction, so the pixel buffer must match them whatever the
 * file turns out to hold. Releasing drops both the pixels and their source.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <cmath>

#include <stb_image.h>

#include "engine/core/log.h"

namespace engine {

namespace {
uint8_t to_byte(float v) {
    // Clamped before scaling, so 1.2 gives 255 instead of wrapping, and rounded to nearest, so 0.5
    // (127.5) gives 128.
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Beyond what GPUs take as one texture: a header claiming more is damage, not a picture.
constexpr int kMaxPictureSide = 16384;

std::string stb_reason() {
    const char* reason = stbi_failure_reason();
    return reason && *reason ? reason : "damaged data";
}
}  // namespace

Texture::Texture(int width, int height, std::vector<uint8_t> rgba)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(std::move(rgba)) {
    // A size that does not match the pixels would make every reader overrun the buffer.
    size_t want = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4;
    // A 2x2 texture wants 16 bytes; given 12 or none, it drops them and is marked blank. A size of
    // zero wants no bytes, so nothing is left to make.
    if (pixels_.size() != want) {
        std::vector<uint8_t>().swap(pixels_);
        blank_ = want > 0;
    }
}

Texture::Texture(Encoded, int width, int height, std::string bytes)
    : width_(width), height_(height), encoded_(std::move(bytes)) {}

std::vector<uint8_t>& Texture::mutable_pixels() {
    // Pending pixels are made first, so a caller that changes part of a picture keeps the rest.
    // The version rises at each call, whether or not the caller then writes.
    if (pixels_pending()) make_pixels();
    ++version_;
    if (released_) {
        pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
        released_ = false;
    }
    return pixels_;
}

void Texture::release_pixels() {
    std::vector<uint8_t>().swap(pixels_);
    std::string().swap(encoded_);
    // The pending states must go too, or the next read of the pixels would decode or clear a
    // buffer again after the release.
    read_ = nullptr;
    blank_ = false;
    released_ = true;
}

std::shared_ptr<Texture> Texture::solid(Color c) {
    return std::make_shared<Texture>(
        1, 1, std::vector<uint8_t>{to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)});
}

std::shared_ptr<Texture> Texture::decode(std::string bytes, std::string name) {
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                               static_cast<int>(bytes.size()), &w, &h, &n) ||
        w <= 0 || h <= 0) {
        log_warning("Texture '" + name + "' does not decode: " + stb_reason());
        return nullptr;
    }
    if (w > kMaxPictureSide || h > kMaxPictureSide) {
        log_warning("Texture '" + name + "' is " + std::to_string(w) + "x" + std::to_string(h) +
                    " pixels, more than " + std::to_string(kMaxPictureSide) +
                    " a side; not loaded");
        return nullptr;
    }
    // Uses `new` because the constructor is private, out of reach of std::make_shared. Only the
    // header has been read here; damage further on shows at the first read of the pixels.
    auto t = std::shared_ptr<Texture>(new Texture(Encoded{}, w, h, std::move(bytes)));
    t->set_name(std::move(name));
    return t;
}

std::optional<Texture::Size> Texture::header_size(std::string_view bytes) {
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                               static_cast<int>(bytes.size()), &w, &h, &n) ||
        w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide)
        return std::nullopt;
    return Size{w, h};
}

std::shared_ptr<Texture> Texture::deferred(int width, int height, ByteReader read,
                                           std::string name) {
    auto t = std::shared_ptr<Texture>(new Texture(Encoded{}, width, height, {}));
    t->read_ = std::move(read);
    t->set_name(std::move(name));
    return t;
}

void Texture::make_pixels() const {
    if (blank_) {
        blank_ = false;
        pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
        return;
    }
    if (read_) {
        std::optional<std::string> bytes = read_();
        // Dropped before the result is checked, so a failed read is logged once and not tried
        // again.
        read_ = nullptr;
        if (!bytes || bytes->empty()) {
            log_warning("Texture '" + name_ + "' cannot be read; it reads as transparent");
            pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
            return;
        }
        encoded_ = std::move(*bytes);
    }
    int w = 0, h = 0, n = 0;
    // The last argument asks for 4 channels whatever the file has, which the RGBA buffer size
    // relies on.
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(encoded_.data()),
                                          static_cast<int>(encoded_.size()), &w, &h, &n, 4);
    std::string().swap(encoded_);
    const size_t size = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4;
    // Callers may already have used the size from the header, so a picture that decodes to another
    // size is refused rather than resized.
    if (data && w == width_ && h == height_) {
        pixels_.assign(data, data + size);
    } else {
        log_warning("Texture '" + name_ + "' does not decode: " +
                    (data ? std::string("its size differs from its header's") : stb_reason()) +
                    "; it reads as transparent");
        pixels_.assign(size, 0);
    }
    stbi_image_free(data);
}

}  // namespace engine
