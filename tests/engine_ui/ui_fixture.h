#pragma once
// A world with a UI system, an orthographic UI camera and a root canvas of the game's
// layout (720x1280 reference, 100 canvas units per world unit), for headless UI tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace ui_test {

using namespace engine;

class UiFixture : public ::testing::Test {
  protected:
    UiFixture() {
        world.screen().resize(720, 1280);
        camera_node = &world.create_node("UICamera");
        camera = &camera_node->add_component<Camera>();
        camera->orthographic = true;
        camera->orthographic_size = 6.4f;
        root = &world.create_node("UICanvasRoot");
        canvas = &make_canvas(*root, 0);
        scaler = &root->add_component<CanvasScaler>();
        root->add_component<GraphicRaycaster>();
        ui->layout();
    }

    Canvas& make_canvas(Node& n, int order) {
        Canvas& c = n.add_component<Canvas>();
        c.set_render_camera(camera);
        c.sorting_order = order;
        n.get_or_add_component<RectTransform>();
        return c;
    }

    // A child rect of `size` centred at `pos` (canvas units from the parent's centre).
    Node& rect_node(Node& parent, const std::string& name, Vec2 size, Vec2 pos = {0, 0}) {
        Node& n = world.create_node(name, &parent);
        RectTransform& rt = n.add_component<RectTransform>();
        rt.set_size_delta(size);
        rt.set_anchored_position(pos);
        return n;
    }

    Image& image_node(Node& parent, const std::string& name, Vec2 size, Vec2 pos = {0, 0}) {
        return rect_node(parent, name, size, pos).add_component<Image>();
    }

    // Screen pixel of a canvas point (canvas units from the root canvas's centre).
    static Vec2 screen_of(Vec2 canvas_point) { return canvas_point + Vec2{360, 640}; }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1.0 / 60);
    }

    World world;
    std::unique_ptr<UiSystem> ui = std::make_unique<UiSystem>(world);
    Node* camera_node = nullptr;
    Camera* camera = nullptr;
    Node* root = nullptr;
    Canvas* canvas = nullptr;
    CanvasScaler* scaler = nullptr;
};

}  // namespace ui_test
