#include "engine/render/texture.h"

#include <algorithm>
#include <cmath>

#include <stb_image.h>

#include "engine/core/log.h"

namespace engine {

namespace {
uint8_t to_byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

Texture::Texture(int width, int height, std::vector<uint8_t> rgba)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(std::move(rgba)) {
    // A size that does not match the pixels would make every reader overrun the buffer.
    size_t want = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4;
    if (pixels_.size() != want) pixels_.assign(want, 0);
}

std::vector<uint8_t>& Texture::mutable_pixels() {
    ++version_;
    if (released_) {
        pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
        released_ = false;
    }
    return pixels_;
}

void Texture::release_pixels() {
    std::vector<uint8_t>().swap(pixels_);
    released_ = true;
}

std::shared_ptr<Texture> Texture::solid(Color c) {
    return std::make_shared<Texture>(
        1, 1, std::vector<uint8_t>{to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)});
}

std::shared_ptr<Texture> Texture::decode(const std::string& bytes, std::string name) {
    int w = 0, h = 0, n = 0;
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &w, &h, &n, 4);
    if (!data) {
        log_warning("Texture '" + name + "' does not decode: " +
                    std::string(stbi_failure_reason() ? stbi_failure_reason() : "unknown"));
        return nullptr;
    }
    std::vector<uint8_t> px(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    auto t = std::make_shared<Texture>(w, h, std::move(px));
    t->set_name(std::move(name));
    return t;
}

}  // namespace engine
