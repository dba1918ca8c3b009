/*
 * Turns pixels into a PNG file. save_screenshot reads the renderer's frame into a local buffer and
 * hands it to save_png, which checks the size and writes; a failure at either step is logged and
 * returned as false.
 */
#include "engine/sdl/screenshot.h"

#include <stb_image_write.h>

#include "engine/core/log.h"
#include "engine/render/renderer.h"

namespace engine {

bool save_png(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
    // Keeps the writer from reading past the buffer: 450x800 needs at least 1,440,000 bytes.
    // Widening to size_t before multiplying avoids int overflow.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        log_error("Screenshot '" + path + "': no pixels to write");
        return false;
    }
    // The last argument is the row stride in bytes, here rows with no padding.
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        log_error("Screenshot '" + path + "' cannot be written");
        return false;
    }
    log_info("Screenshot saved: " + path);
    return true;
}

bool save_screenshot(Renderer& renderer, const std::string& path) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!renderer.read_screen(rgba, w, h)) {
        log_error("Screenshot '" + path + "': the " + renderer.backend().name() +
                  " renderer has no frame to read");
        return false;
    }
    return save_png(path, rgba, w, h);
}

}  // namespace engine
