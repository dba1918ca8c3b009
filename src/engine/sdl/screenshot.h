#pragma once
// Screenshots: the last frame read back from the renderer and written as PNG.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Renderer;

// Writes RGBA8 pixels (top row first) as a PNG file. False (logged) when it cannot.
bool save_png(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);
// Reads back the frame the renderer drew last and saves it. Call it after the frame's
// render phase and before the window swaps.
bool save_screenshot(Renderer& renderer, const std::string& path);

}  // namespace engine
