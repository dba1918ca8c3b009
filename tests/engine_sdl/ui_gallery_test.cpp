// The widget gallery: every UI widget kind laid out on the game's 720x1280 canvas with the
// game's UI pictures and English and Chinese text, drawn in real frames by the GLES3
// backend on SDL's offscreen driver, saved as PNG and checked pixel by pixel. Skipped where
// no GL context can be made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/sdl/screenshot.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/joystick.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_effect.h"
#include "engine/ui/ui_system.h"
#include "offscreen_window_test.h"
#include "support/test_folder.h"

namespace engine {
namespace {

// Builds one screen of widgets, draws it twice over, once as a bare backdrop and then with the
// widgets, and compares the pixels. build_gallery() makes the nodes through small helpers and
// records them in a list, together with pointers to the few widgets that are examined more
// closely. draw() runs a frame and reads it into a shared buffer, which at() and changed_share()
// sample inside the rects that screen_rect() projects through the UI camera. The camera must
// therefore be set and a frame drawn with the gallery active before a widget is measured.
const std::string kUi = "Assets/MainGame/Textures/UI/";
// at() takes its row length from kWidth, so a frame of another size would be read at wrong places;
// draw() checks the size for that reason.
constexpr int kWidth = 720, kHeight = 1280;

struct Rgb {
    int r = 0, g = 0, b = 0;
    // Sum of the channel differences, from 0 to 765. {200, 0, 0} against {190, 20, 0} gives 10 +
    // 20 = 30.
    int distance(const Rgb& o) const {
        return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b);
    }
    // 0 for a pure grey; {250, 200, 60} gives 250 - 60 = 190.
    int saturation() const { return std::max({r, g, b}) - std::min({r, g, b}); }
};

// The raw pointers kept here refer to nodes and components that the world owns, so they are good
// only until destroy_all().
class UiGallery : public OffscreenWindowTest {
  protected:
    testsupport::TestFolder pictures;  // the gallery's frame, for a look
    void SetUp() override {
        OpenWindow(kWidth, kHeight);
        if (IsSkipped()) return;
        world.set_assets(&assets);
        ui = std::make_unique<UiSystem>(world);
        world.input().add_source(&script);
    }
    void TearDown() override {
        // script is a member of this class and is destroyed before the base's world, so the world
        // must let go of it here.
        world.input().remove_source(&script);
        // The nodes go while the UiSystem still exists, so no component outlives it.
        world.destroy_all();
        ui.reset();
        OffscreenWindowTest::TearDown();
    }

    // --- building ---------------------------------------------------------------------
    Node& rect(Node& parent, const std::string& name, Vec2 size, Vec2 pos = {0, 0}) {
        // The other building helpers end up here. Positions are relative to the parent, with y
        // growing upward.
        Node& n = world.create_node(name, &parent);
        RectTransform& rt = n.add_component<RectTransform>();
        rt.set_size_delta(size);
        rt.set_anchored_position(pos);
        return n;
    }
    Image& picture(Node& parent, const std::string& name, const std::string& file, Vec2 size,
                   Vec2 pos = {0, 0}) {
        Image& img = rect(parent, name, size, pos).add_component<Image>();
        img.sprite_asset = kUi + file;
        return img;
    }
    Image& sliced(Node& parent, const std::string& name, const std::string& file, Vec2 size,
                  Vec2 pos, float border) {
        // One border value serves all four sides of the picture.
        Image& img = picture(parent, name, file, size, pos);
        img.type = ImageType::Sliced;
        img.border = Vec4(border);
        return img;
    }
    Text& label(Node& parent, const std::string& name, const std::string& text, float size,
                Vec2 box, Vec2 pos = {0, 0}, Color color = Color::white()) {
        Text& t = rect(parent, name, box, pos).add_component<Text>();
        t.text = text;
        t.font_size = size;
        t.color = color;
        return t;
    }
    Button& button(Node& parent, const std::string& name, const std::string& file,
                   const std::string& text, Vec2 pos) {
        // The label is a child of the face, so it moves with the button, while the Button
        // component sits on the face itself.
        Image& face = sliced(parent, name, file, {210, 100}, pos, 44);
        face.slice_scale = 0.8f;
        Text& t = label(face.node(), "Label", text, 30, {200, 80}, {0, 4});
        t.bold = true;
        t.node().add_component<Shadow>().distance = {0, -3};
        return face.node().add_component<Button>();
    }

    // The gallery below `parent`; records each widget's node under the name of its kind.
    void build_gallery(Node& parent) {
        const Color ink{0.12f, 0.2f, 0.35f, 1};
        Node& safe = rect(parent, "SafeArea", {0, 0});
        safe.add_component<SafeArea>();

        Text& title =
            label(safe, "Title", "<b>Widget gallery</b>  控件一览", 46, {680, 80}, {0, 570});
        title.node().add_component<Shadow>();
        shown("text label (English + Chinese)", title.node());

        // The panel spans y from -260 to 520, which keeps it clear of the title's box at 530 to
        // 610. Widgets inside it are placed relative to its own centre.
        Image& panel = sliced(safe, "Panel", "panel.png", {690, 780}, {0, 130}, 72);
        shown("sliced panel", panel.node());

        // Buttons: normal, pressed (held during the shot), not interactable.
        shown("button",
              button(panel.node(), "Play", "button_green.png", "PLAY 开始", {-225, 300}).node());
        Button& pressed = button(panel.node(), "Shop", "button_orange.png", "SHOP", {0, 300});
        // Kept because the test aims the pointer at this button's position and later asks whether
        // it is pressed.
        pressed_button = &pressed;
        shown("pressed button", pressed.node());
        Button& locked = button(panel.node(), "Locked", "button_grey.png", "锁定", {225, 300});
        locked.interactable = false;
        shown("disabled button", locked.node());

        // Toggles in a group: a rounded box with a check mark.
        Node& group = rect(panel.node(), "Toggles", {0, 0});
        // The group node only carries the component. The toggles are children of the panel and
        // join through set_group(), not by their place in the tree.
        ToggleGroup& tg = group.add_component<ToggleGroup>();
        tg.allow_switch_off = true;
        const char* names[] = {"音效 Sound", "Vibrate"};
        for (int i = 0; i < 2; ++i) {
            // The two boxes stand at x = -300 and -50.
            Image& box = rect(panel.node(), std::string("Toggle") + char('A' + i), {64, 64},
                              {-300.0f + 250 * i, 180})
                             .add_component<Image>();
            box.corner_radius = 16;
            box.color = {0.86f, 0.92f, 1, 1};
            Image& check = picture(box.node(), "Check", "icon_check.png", {56, 56});
            check.color = {0.2f, 0.7f, 0.3f, 1};
            // The label's box reaches from 40 to 210 right of the toggle's centre: 8 units clear
            // of this box, which ends at 32, and of the next, which starts at 218.
            label(box.node(), "Label", names[i], 28, {170, 50}, {125, 0}, ink).alignment =
                TextAnchor::MiddleLeft;
            Toggle& t = box.node().add_component<Toggle>();
            // The path is looked up by node name from the toggle's own node, so it must match the
            // name given to the picture above.
            t.graphic_path = "./Check";
            t.set_group(&tg);
            // Set after the toggle has joined its group, so that the group is in place when the
            // first one goes on.
            t.set_is_on(i == 0);
            shown(i == 0 ? "toggle on" : "toggle off", box.node());
        }
        // A round icon button.
        Image& round = rect(panel.node(), "Settings", {92, 92}, {270, 180}).add_component<Image>();
        // Half of the side of 92, which turns the square into a circle; the slider's handle does
        // the same with 32 of 64.
        round.corner_radius = 46;
        round.color = {0.18f, 0.55f, 0.94f, 1};
        picture(round.node(), "Icon", "icon_settings.png", {64, 64});
        round.node().add_component<Shadow>();
        round.node().add_component<Button>();
        shown("icon button", round.node());

        // Slider: track, fill and handle.
        Image& track = sliced(panel.node(), "Slider", "bar_bg.png", {420, 56}, {-110, 60}, 28);
        // Created without a size of its own; the slider gets at it by the name in fill_rect_path.
        Image& fill = sliced(track.node(), "Fill", "bar_fill.png", {0, 0}, {0, 0}, 28);
        (void)fill;
        Image& knob = rect(track.node(), "Handle", {64, 64}).add_component<Image>();
        knob.corner_radius = 32;
        knob.node().add_component<Shadow>();
        Slider& slider = track.node().add_component<Slider>();
        slider.fill_rect_path = "./Fill";
        slider.handle_rect_path = "./Handle";
        slider.set_value(0.6f);
        shown("slider", track.node());

        // Radial fill, 65 % clockwise from the top.
        Image& coin = picture(panel.node(), "Radial", "coin.png", {120, 120}, {240, 60});
        coin.type = ImageType::Filled;
        // 0.65 of 360 degrees is 234, so the sector from 234 to 360 degrees, at the upper left,
        // stays empty.
        coin.fill_amount = 0.65f;
        radial = &coin;
        shown("radial fill", coin.node());

        // A row laid out by a horizontal group from preferred widths: stars, the last
        // greyed by the UI effect, and a heart keeping its aspect.
        Node& row = rect(panel.node(), "Stars", {600, 110}, {0, -70});
        // The preferred widths and gaps come to 3 * 100 + 140 + 3 * 24 = 512, which fits the row's
        // 600.
        HorizontalLayoutGroup& h = row.add_component<HorizontalLayoutGroup>();
        h.spacing = 24;
        h.child_alignment = ChildAlignment::MiddleCenter;
        h.control_child_size = true;
        for (int i = 0; i < 3; ++i) {
            Image& star = picture(row, "Star" + std::to_string(i), "star_full.png", {100, 100});
            LayoutElement& e = star.node().add_component<LayoutElement>();
            e.preferred_width = 100;
            e.preferred_height = 100;
            // Only the last star gets the effect. The test compares stars[0] with stars[2], which
            // share one picture, so a difference in colour comes from the effect.
            if (i == 2) star.node().add_component<UIEffect>().effect_factor = 1;
            stars.push_back(&star);
        }
        Image& heart = picture(row, "Heart", "heart.png", {100, 100});
        heart.preserve_aspect = true;
        // The preferred box of 140 x 90 is not square, unlike the size given to picture(), so
        // preserve_aspect has something to do.
        LayoutElement& he = heart.node().add_component<LayoutElement>();
        he.preferred_width = 140;
        he.preferred_height = 90;
        shown("layout group", row);
        shown("grey UI effect", stars[2]->node());

        // Rich text, wrapped inside its rect.
        Text& rich = label(panel.node(), "Rich",
                           "<b>Rich text</b>: <color=#FF7A00>orange</color>, <size=40>big</size> "
                           "and 中文混排，自动换行也没问题。",
                           30, {620, 150}, {0, -230}, ink);
        rich.alignment = TextAnchor::UpperLeft;
        shown("rich text", rich.node());

        // Scroll view: a masked viewport with a column of rows.
        Image& view = rect(safe, "Scroll", {300, 250}, {-200, -370}).add_component<Image>();
        view.corner_radius = 24;
        view.color = {0.08f, 0.16f, 0.3f, 0.85f};
        // The column below is taller than this viewport, so the mask is needed to cut off the rows
        // that stick out.
        view.node().add_component<RectMask>();
        Node& content = rect(view.node(), "Content", {300, 0});
        RectTransform& crt = *rect_of(content);
        // Anchors along the parent's top edge and a pivot at the top make the content grow
        // downward when its height is fitted.
        crt.set_anchor_min({0, 1});
        crt.set_anchor_max({1, 1});
        crt.set_pivot({0.5f, 1});
        // With the anchors spread across the parent a size delta counts on top of the parent's
        // width, so the 300 from rect() has to go back to 0.
        crt.set_size_delta({0, 0});
        VerticalLayoutGroup& col = content.add_component<VerticalLayoutGroup>();
        // Side paddings of 14 leave 300 - 28 = 272, the width of a row. The height comes to 6 * 64
        // + 5 * 10 + 28 = 462, well over the viewport's 250.
        col.padding = {14, 14, 14, 14};
        col.spacing = 10;
        content.add_component<ContentSizeFitter>().vertical_fit = FitMode::PreferredSize;
        for (int i = 1; i <= 6; ++i) {
            Image& item = sliced(content, "Row" + std::to_string(i), "button_blue.png", {272, 64},
                                 {0, 0}, 44);
            item.slice_scale = 0.5f;
            label(item.node(), "Label",
                  "Level " + std::to_string(i) + " 第" + std::to_string(i) + "关", 26, {260, 56});
        }
        ScrollRect& sr = view.node().add_component<ScrollRect>();
        sr.content_path = "./Content";
        sr.horizontal = false;
        shown("scroll view", view.node());

        // A raw image showing a render texture that a camera draws a box into.
        preview = std::make_shared<Texture>(160, 160);
        Node& box = world.create_node("PreviewBox");
        box.set_position({0, 0, 4});
        box.set_euler_angles({25, 35, 0});
        // The layer separates the two cameras: the preview camera draws only this layer and the UI
        // camera only "UI", so the box reaches the screen through the texture alone.
        box.set_layer(world.layers().index("Shop"));
        auto& mr = box.add_component<MeshRenderer>();
        mr.mesh = meshes::box({1.4f, 1.4f, 1.4f}, Color(0.2f, 0.8f, 0.4f));
        mr.set_shared_material(std::make_shared<Material>("Lit"));
        world.create_node("Sun").add_component<Light>();
        Node& pcam = world.create_node("PreviewCamera");
        pcam.set_position({0, 0, 0});
        Camera& pc = pcam.add_component<Camera>();
        pc.target_texture = preview;
        // The mask has one bit per layer: an index of 5 would give 32.
        pc.culling_mask = 1u << world.layers().index("Shop");
        pc.background_color = Color(1, 0.85f, 0.4f);
        // Shown at 170 x 170, slightly larger than the texture's 160 x 160, so the picture is
        // scaled.
        RawImage& raw = rect(safe, "RawImage", {170, 170}, {40, -370}).add_component<RawImage>();
        raw.texture = preview;
        raw_image = &raw;
        shown("raw image (render texture)", raw.node());

        // The joystick: base, handle, four direction highlights, the steering picture.
        Node& zone = rect(safe, "Joystick", {250, 250}, {240, -370});
        // A clear image adds nothing visible, which is why the base and not the zone is recorded
        // as the widget below.
        zone.add_component<Image>().color = Color::clear();
        Image& base = picture(zone, "Base", "joystick_base.png", {240, 240});
        // turns and dirs run in parallel. The one highlight picture points up; entry 1 turns it by
        // 270 degrees to point right and shifts it by {2, 0}.
        const float turns[] = {0, 270, 180, 90};  // up, right, down, left
        const Vec2 dirs[] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
        std::vector<std::string> paths;
        for (int i = 0; i < 4; ++i) {
            Image& hl = picture(base.node(), "Highlight" + std::to_string(i),
                                "joystick_highlight.png", {240, 240}, dirs[i] * 2.0f);
            hl.node().set_euler_angles({0, 0, turns[i]});
            // The paths start at the zone, the node that carries the Joystick, not at the base.
            paths.push_back("./Base/Highlight" + std::to_string(i));
        }
        // find_child() is dereferenced at once, so the name must be one that the loop above
        // created.
        Image& wheel =
            picture(*base.node().find_child("Highlight0"), "Steer", "", {120, 120}, {0, -2});
        // Replaces the path made by picture(), because this file does not lie in the UI folder.
        wheel.sprite_asset = "Assets/MainGame/Textures/steer_default.png";
        picture(base.node(), "Handle", "joystick_handle.png", {120, 120});
        joystick = &zone.add_component<Joystick>();
        // The name becomes the prefix of the input axis that the test reads, "Steer.Horizontal".
        joystick->name = "Steer";
        joystick->base_path = "./Base";
        joystick->handle_path = "./Base/Handle";
        joystick->highlight_paths = paths;
        joystick->radius = 70;
        joystick->floating = false;
        shown("joystick", base.node());

        // A toast on a nested canvas that overrides the sorting order.
        Node& toast = rect(safe, "Toast", {0, 0});
        rect_of(toast)->stretch();
        Canvas& tc = toast.add_component<Canvas>();
        tc.override_sorting = true;
        tc.sorting_order = 50;
        // The box covers y from -612 to -528, below the scroll view, which ends at -495.
        Image& tb = sliced(toast, "Box", "panel_dark.png", {380, 84}, {0, -570}, 40);
        label(tb.node(), "Label", "已保存 Saved!", 32, {360, 70});
        shown("toast on an overriding canvas", tb.node());
    }
    // Only the node's address is stored. Its rect is worked out after the frames are drawn, when
    // layout has placed it.
    void shown(const std::string& what, Node& node) { widgets.push_back({what, &node}); }

    // --- reading the frame ------------------------------------------------------------
    void draw() {
        // Overwrites `pixels`, so a caller that needs an earlier frame has to copy it first.
        world.frame(1.0 / 60);
        int w = 0, h = 0;
        ASSERT_TRUE(renderer->read_screen(pixels, w, h));
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
    }
    static Rgb at(const std::vector<uint8_t>& px, int x, int y) {  // y from the bottom
        x = std::clamp(x, 0, kWidth - 1);
        // The buffer starts with the top row, so y = 0 reads row 1279. The clamps make points off
        // the screen read the nearest edge pixel.
        y = std::clamp(kHeight - 1 - y, 0, kHeight - 1);
        const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
        return {px[i], px[i + 1], px[i + 2]};
    }
    // The node's rect on screen (pixels, origin bottom-left).
    PixelRect screen_rect(Node& n) const {
        const auto corners = rect_of(n)->world_corners();
        // Starting from an inverted rect, each corner widens it, so a turned node gets its
        // bounding box.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const Vec3& c : corners) {
            const Vec3 s = ui_camera->world_to_screen_point(c);
            x0 = std::min(x0, s.x), y0 = std::min(y0, s.y);
            x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // Share of the rect's pixels that differ between two frames.
    double changed_share(const PixelRect& r, const std::vector<uint8_t>& a,
                         const std::vector<uint8_t>& b) const {
        int changed = 0, all = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
                ++all;
                // Differences of up to 40 count as unchanged, which keeps slight shading and
                // rounding out of the share.
                changed += at(a, x, y).distance(at(b, x, y)) > 40;
            }
        // An empty rect gives 0, so a widget that collapsed to nothing fails the test's minimum
        // instead of dividing by zero.
        return all ? static_cast<double>(changed) / all : 0;
    }

    struct Widget {
        std::string what;
        Node* node;
    };

    // The world is handed a pointer to this member, not ownership.
    FileAssetSource assets{std::string(PP_SOURCE_DIR) + "/assets"};
    std::unique_ptr<UiSystem> ui;
    ScriptedInput script;
    std::vector<uint8_t> pixels;
    Camera* ui_camera = nullptr;
    std::vector<Widget> widgets;
    std::vector<Image*> stars;
    Image* radial = nullptr;
    RawImage* raw_image = nullptr;
    Button* pressed_button = nullptr;
    Joystick* joystick = nullptr;
    TexturePtr preview;
};

TEST_F(UiGallery, EveryWidgetKindIsDrawnWithTheGamesArtAndText) {
    Node& cam_node = world.create_node("UICamera");
    cam_node.set_position({0, 0, -10});
    ui_camera = &cam_node.add_component<Camera>();
    ui_camera->orthographic = true;
    // With a half height of 6.4 the view is 12.8 units high, so the 1280 pixels of the frame give
    // 100 pixels per unit.
    ui_camera->orthographic_size = 6.4f;
    ui_camera->depth = 10;
    ui_camera->culling_mask = 1u << world.layers().index("UI");
    ui_camera->background_color = Color(0.36f, 0.72f, 0.98f);
    Node& root = world.create_node("UICanvasRoot");
    root.add_component<RectTransform>();
    root.add_component<Canvas>().set_render_camera(ui_camera);
    root.add_component<CanvasScaler>().match_width_or_height = 0;
    root.add_component<GraphicRaycaster>();
    // Made before the gallery, so it is the earlier sibling and lies under it. It is active in
    // both shots and cancels out in the comparison.
    Node& backdrop = world.create_node("Backdrop", &root);
    backdrop.add_component<RectTransform>().stretch();
    backdrop.add_component<RawImage>().texture_asset = kUi + "bg_launch.png";
    Node& gallery = world.create_node("Gallery", &root);
    gallery.add_component<RectTransform>().stretch();
    build_gallery(gallery);

    // The frame without the widgets, then with them, the orange button held down.
    gallery.set_active(false);
    draw();
    // A copy, since the next draw() reuses the buffer.
    const std::vector<uint8_t> backdrop_only = pixels;
    gallery.set_active(true);
    joystick->enable_joystick();
    // This frame lays out the gallery, which was inactive until now; the button's position is read
    // only after it.
    draw();
    const Vec3 shop = pressed_button->node().position();
    const Vec3 shop_screen = ui_camera->world_to_screen_point(shop);
    // No release is scripted, so the button and the arrow key stay held through the two frames
    // that follow.
    script.at(world.time().frame_count, InputEvent::pointer_down({shop_screen.x, shop_screen.y}));
    script.at(world.time().frame_count, InputEvent::key_down(Key::Right));
    draw();
    draw();
    ASSERT_TRUE(pressed_button->is_pressed());

    // Written before the pixel checks, so the picture is there even when one of them fails.
    const std::string png = pictures.file("ui_gallery.png");
    ASSERT_TRUE(save_png(png, pixels, kWidth, kHeight));
    std::printf("UI gallery saved to %s\n", png.c_str());

    for (const Widget& w : widgets) {
        SCOPED_TRACE(w.what);
        // The limit is low because letters cover only a small part of a text's box. For the round
        // button of 92 x 92 = 8464 pixels it takes 678 changed ones to pass.
        EXPECT_GT(changed_share(screen_rect(*w.node), backdrop_only, pixels), 0.08);
    }

    // The greyed star has no colour left; the lit ones are golden.
    auto centre_of = [&](Node& n) {
        const PixelRect r = screen_rect(n);
        return at(pixels, static_cast<int>(r.x + r.width / 2),
                  static_cast<int>(r.y + r.height / 2));
    };
    const Rgb gold = centre_of(stars[0]->node()), grey = centre_of(stars[2]->node());
    EXPECT_GT(gold.saturation(), 100);
    EXPECT_LT(grey.saturation(), 12);

    // The radial fill covers 65 % clockwise from the top: the upper right is coin, the
    // upper left (the last 35 %) still shows the panel.
    const PixelRect cr = screen_rect(radial->node());
    // Both samples lie 0.2 of the size off the centre in x and y. This one sits at 45 degrees
    // clockwise from the top, inside the 234 filled; the other sits at 315, outside.
    const Rgb upper_right = at(pixels, int(cr.x + cr.width * 0.7f), int(cr.y + cr.height * 0.7f));
    const Rgb upper_left = at(pixels, int(cr.x + cr.width * 0.3f), int(cr.y + cr.height * 0.7f));
    // Taken 10 pixels left of the coin at the samples' height, so shading that varies from top to
    // bottom does not disturb the comparison.
    const Rgb panel = at(pixels, int(cr.x - 10), int(cr.y + cr.height * 0.7f));
    EXPECT_GT(upper_right.distance(panel), 120);
    EXPECT_LT(upper_left.distance(panel), 30);

    // The render texture shows the box on its own background colour.
    const PixelRect rr = screen_rect(raw_image->node());
    // Close to the corner, away from the box in the middle. The background {1, 0.85, 0.4} is about
    // {255, 217, 102} in bytes, which the three limits enclose.
    const Rgb corner = at(pixels, int(rr.x + 4), int(rr.y + 4));
    EXPECT_GT(corner.r, 200);
    EXPECT_GT(corner.g, 170);
    EXPECT_LT(corner.b, 140);

    // The right arrow key steers the joystick: its axis reads 1 and the handle moved right.
    EXPECT_NEAR(world.input().axis("Steer.Horizontal"), 1, 1e-5);
    // The handle's travel is set by the radius of 70, so more than 60 means nearly full
    // deflection.
    EXPECT_GT(joystick->handle()->anchored_position().x, 60);
}

}  // namespace
}  // namespace engine
