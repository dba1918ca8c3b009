#pragma once
// What the UI layer hands the renderer each frame: textured, coloured triangles in the
// world space of a canvas's camera, in drawing order. The UI layer builds them; the
// renderer draws them after the 3D cameras, sorted by (sorting_order, submission order).
#include <cstdint>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/screen.h"
#include "engine/render/texture.h"

namespace engine {

class Camera;

struct UiVertex {
    Vec3 position;  // world space
    Vec2 uv;        // 0..1, v = 0 at the texture's top row
    Color color;    // multiplied with the texture
};

struct UiDrawItem {
    Camera* camera = nullptr;  // the camera that renders the canvas (UI camera)
    int sorting_order = 0;     // canvases with higher orders draw later (on top)
    TexturePtr texture;        // null: plain colour
    std::vector<UiVertex> vertices;
    std::vector<uint16_t> indices;  // triangles
    float grey = 0;                 // 0: colour as is, 1: fully grey (UI effect)
    bool clip = false;              // scissor to clip_rect (screen pixels, origin bottom-left)
    PixelRect clip_rect;
};

}  // namespace engine

namespace engine {

// The frame's UI draw items, a world service (world.service<UiDrawQueue>()). The UI layer
// fills it anew in Phase::Render at order -10; the renderer draws and clears it at order 0.
struct UiDrawQueue {
    std::vector<UiDrawItem> items;
};

}  // namespace engine
