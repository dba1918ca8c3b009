/*
 * Fills the component registry with the UI types, tying each template key to a member or to a
 * function that reads the JSON value. Plain members are bound directly; enums go through
 * enum_field(), and values that need a setter or a conversion get a reader of their own. Those
 * readers return false on a bad value and leave the component's field as it was. Helpers for
 * Graphic, Selectable and the layout groups bind shared base class members once, so that the
 * derived types offer the same keys. The key strings are the template format: renaming a member is
 * harmless to templates, renaming a key is not.
 */
#include "engine/ui/register.h"

#include <array>
#include <string_view>

#include "engine/core/templates.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/joystick.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_effect.h"

namespace engine {

namespace {

// Reads an enum from its number or from one of `names` (index = value).
template <class E, size_t N>
std::function<bool(const Json&, E&, std::string&)> enum_reader(
    std::array<std::string_view, N> names) {
    // The array is copied into the reader, which outlives this call. The string views inside still
    // point at the caller's text, so that must last as long as the reader; string literals do.
    return [names](const Json& j, E& out, std::string& error) {
        if (j.is_string()) {
            const std::string s = j.get<std::string>();
            // The match is exact, including upper and lower case, and the index becomes the enum
            // value. The names must therefore be listed in the order of the enum's values, without
            // gaps.
            for (size_t i = 0; i < N; ++i)
                if (names[i] == s) {
                    out = static_cast<E>(i);
                    return true;
                }
            error = "unknown value '" + s + "'";
            return false;
        }
        // Anything but a string skips the name table and is judged by read_json_value() alone.
        return read_json_value(j, out, error);
    };
}

// The member may belong to a base class B of the component T, which is how `child_alignment` of
// LayoutGroup is bound for three different group types. N comes from the name array, so a longer
// list needs no other change here.
template <class T, class E, class B, size_t N>
void enum_field(ComponentTypeBuilder<T>& b, const std::string& name, E B::*member,
                std::array<std::string_view, N> names) {
    auto read = enum_reader<E, N>(names);
    b.field(name, std::function<bool(T&, const Json&, std::string&)>(
                      [member, read](T& c, const Json& j, std::string& e) {
                          return read(j, c.*member, e);
                      }));
}

// Row by row from the top, three to a row: "MiddleCenter" is row 1, column 1, so 1 * 3 + 1 = 4.
// Text alignment and the layout groups' child alignment share this table, so both enums have to
// keep this order.
constexpr std::array<std::string_view, 9> kAnchorNames{"UpperLeft",  "UpperCenter",  "UpperRight",
                                                       "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                       "LowerLeft",  "LowerCenter",  "LowerRight"};

// For component types derived from Graphic. A field added here appears in the templates of Image,
// RawImage and Text alike.
template <class T>
void graphic_fields(ComponentTypeBuilder<T>& b) {
    b.field("color", &Graphic::color).field("raycast_target", &Graphic::raycast_target);
}

// For component types derived from Selectable: Button, Toggle and Slider call it before adding
// their own fields. The key `target_graphic` fills a path, not a pointer.
template <class T>
void selectable_fields(ComponentTypeBuilder<T>& b) {
    b.field("interactable", &Selectable::interactable)
        .field("target_graphic", &Selectable::target_graphic_path)
        .field("pressed_scale", &Selectable::pressed_scale)
        .field("pressed_color", &Selectable::pressed_color)
        .field("disabled_color", &Selectable::disabled_color);
}

// A 2-vector handed to a setter.
template <class T>
std::function<bool(T&, const Json&, std::string&)> vec2_setter(void (T::*setter)(Vec2)) {
    // The value is parsed into a local first, so the setter runs only with a complete vector and a
    // failed read changes nothing.
    return [setter](T& c, const Json& j, std::string& e) {
        Vec2 v{0, 0};
        if (!read_json_value(j, v, e)) return false;
        (c.*setter)(v);
        return true;
    };
}

}  // namespace

void register_ui_components(ComponentRegistry& r) {
    // These fields go through the setters rather than straight into members, because the setters
    // compare old and new values and queue a layout. A key that repeats the current value
    // therefore causes no layout work.
    r.add<RectTransform>("RectTransform")
        .field("anchor_min", vec2_setter(&RectTransform::set_anchor_min))
        .field("anchor_max", vec2_setter(&RectTransform::set_anchor_max))
        .field("pivot", vec2_setter(&RectTransform::set_pivot))
        .field("size_delta", vec2_setter(&RectTransform::set_size_delta))
        .field("anchored_position", vec2_setter(&RectTransform::set_anchored_position));

    r.add<Canvas>("Canvas")
        .field("camera", &Canvas::camera_path)
        .field("plane_distance", &Canvas::plane_distance)
        .field("override_sorting", &Canvas::override_sorting)
        .field("sorting_order", &Canvas::sorting_order);
    {
        // The builder needs a name here because enum_field() takes it by non-const reference,
        // which a temporary cannot bind to. The braces keep each `b` local, so the next type can
        // use the same name.
        auto b = r.add<CanvasScaler>("CanvasScaler");
        enum_field(b, "mode", &CanvasScaler::mode,
                   std::array<std::string_view, 2>{"ConstantPixelSize", "ScaleWithScreenSize"});
        // The key `scale_factor` fills `constant_scale_factor`, so the template name and the
        // member name differ.
        b.field("reference_resolution", &CanvasScaler::reference_resolution)
            .field("match_width_or_height", &CanvasScaler::match_width_or_height)
            .field("scale_factor", &CanvasScaler::constant_scale_factor);
    }
    r.add<CanvasGroup>("CanvasGroup")
        .field("alpha", &CanvasGroup::alpha)
        .field("interactable", &CanvasGroup::interactable)
        .field("blocks_raycasts", &CanvasGroup::blocks_raycasts)
        .field("ignore_parent_groups", &CanvasGroup::ignore_parent_groups);
    // This type and RectMask take no fields, but still need an entry so that a template can name
    // them.
    r.add<GraphicRaycaster>("GraphicRaycaster");
    r.add<RectMask>("RectMask");
    r.add<Shadow>("Shadow").field("color", &Shadow::color).field("distance", &Shadow::distance);

    {
        auto b = r.add<Image>("Image");
        graphic_fields(b);
        // Position in the list decides the value: "Simple" is 0, "Sliced" 1 and "Filled" 2. A new
        // image type belongs at the place that matches its enum value.
        enum_field(b, "type", &Image::type,
                   std::array<std::string_view, 3>{"Simple", "Sliced", "Filled"});
        b.field("sprite", &Image::sprite_asset)
            .field("fill_amount", &Image::fill_amount)
            .field("fill_clockwise", &Image::fill_clockwise)
            .field("preserve_aspect", &Image::preserve_aspect)
            .field("corner_radius", &Image::corner_radius)
            .field("slice_scale", &Image::slice_scale);
    }
    {
        auto b = r.add<RawImage>("RawImage");
        graphic_fields(b);
        // The asset keys here and in Image take a name stored in an `_asset` member; this call
        // binds only that member and loads nothing itself.
        b.field("texture", &RawImage::texture_asset)
            .field("uv_rect", std::function<bool(RawImage&, const Json&, std::string&)>(
                                  [](RawImage& img, const Json& j, std::string& e) {
                                      // Left unset because it is read only after a successful
                                      // parse. The four numbers are then passed on in their JSON
                                      // order, so [0, 0, 0.5, 1] becomes {0, 0, 0.5, 1}.
                                      Vec4 v;
                                      if (!read_json_value(j, v, e)) return false;
                                      img.uv_rect = {v.x, v.y, v.z, v.w};
                                      return true;
                                  }));
    }
    {
        auto b = r.add<Text>("Text");
        graphic_fields(b);
        enum_field(b, "alignment", &Text::alignment, kAnchorNames);
        b.field("text", &Text::text)
            .field("font_size", &Text::font_size)
            .field("bold", &Text::bold)
            .field("wrap", &Text::wrap)
            .field("rich_text", &Text::rich_text)
            .field("line_spacing", &Text::line_spacing)
            .field("best_fit", &Text::best_fit)
            .field("min_size", &Text::min_size);
    }
    {
        auto b = r.add<Button>("Button");
        selectable_fields(b);
        // Template key `id` fills the member `click_id`.
        b.field("id", &Button::click_id);
    }
    {
        auto b = r.add<Toggle>("Toggle");
        selectable_fields(b);
        b.field("graphic", &Toggle::graphic_path)
            .field("group", &Toggle::group_path)
            .field("is_on", std::function<bool(Toggle&, const Json&, std::string&)>(
                                [](Toggle& t, const Json& j, std::string& e) {
                                    // Goes through set_is_on() instead of writing a member, so the
                                    // toggle handles a state from a template in the same method as
                                    // other callers of it.
                                    bool on = false;
                                    if (!read_json_value(j, on, e)) return false;
                                    t.set_is_on(on, false);
                                    return true;
                                }));
    }
    r.add<ToggleGroup>("ToggleGroup").field("allow_switch_off", &ToggleGroup::allow_switch_off);
    {
        auto b = r.add<Slider>("Slider");
        selectable_fields(b);
        // "LeftToRight" is 0 and "TopToBottom" is 3; swapping two names would silently turn
        // existing sliders around.
        enum_field(b, "direction", &Slider::direction,
                   std::array<std::string_view, 4>{"LeftToRight", "RightToLeft", "BottomToTop",
                                                   "TopToBottom"});
        b.field("min_value", &Slider::min_value)
            .field("max_value", &Slider::max_value)
            .field("whole_numbers", &Slider::whole_numbers)
            .field("fill_rect", &Slider::fill_rect_path)
            .field("handle_rect", &Slider::handle_rect_path)
            .field("value", std::function<bool(Slider&, const Json&, std::string&)>(
                                [](Slider& s, const Json& j, std::string& e) {
                                    // As with the toggle's `is_on`, the number reaches the slider
                                    // through its own method, and only if it parsed.
                                    float v = 0;
                                    if (!read_json_value(j, v, e)) return false;
                                    s.set_value(v, false);
                                    return true;
                                }));
    }
    // `content` and `viewport` are stored as paths and looked up by ScrollRect when it needs them,
    // so the target nodes need not exist when the template's fields are read.
    r.add<ScrollRect>("ScrollRect")
        .field("content", &ScrollRect::content_path)
        .field("viewport", &ScrollRect::viewport_path)
        .field("horizontal", &ScrollRect::horizontal)
        .field("vertical", &ScrollRect::vertical)
        .field("inertia", &ScrollRect::inertia)
        .field("deceleration_rate", &ScrollRect::deceleration_rate);

    r.add<LayoutElement>("LayoutElement")
        .field("ignore_layout", &LayoutElement::ignore_layout)
        .field("preferred_width", &LayoutElement::preferred_width)
        .field("preferred_height", &LayoutElement::preferred_height);
    // A generic lambda, since each group type has its own builder type. It returns the builder so
    // that a caller can chain further fields, as the grid does below.
    auto group_fields = [](auto b) {
        enum_field(b, "child_alignment", &LayoutGroup::child_alignment, kAnchorNames);
        b.field("padding", &LayoutGroup::padding)
            .field("spacing", &LayoutGroup::spacing)
            .field("control_child_size", &LayoutGroup::control_child_size);
        return b;
    };
    group_fields(r.add<HorizontalLayoutGroup>("HorizontalLayoutGroup"));
    group_fields(r.add<VerticalLayoutGroup>("VerticalLayoutGroup"));
    // The grid gets `cell_spacing` on top of the shared `spacing`; they are separate keys bound to
    // separate members.
    group_fields(r.add<GridLayoutGroup>("GridLayoutGroup"))
        .field("cell_size", &GridLayoutGroup::cell_size)
        .field("cell_spacing", &GridLayoutGroup::cell_spacing)
        .field("columns", &GridLayoutGroup::columns);
    {
        auto b = r.add<ContentSizeFitter>("ContentSizeFitter");
        // Both axes use one list, so "PreferredSize" means value 1 for either fit.
        const std::array<std::string_view, 2> modes{"Unconstrained", "PreferredSize"};
        enum_field(b, "horizontal_fit", &ContentSizeFitter::horizontal_fit, modes);
        enum_field(b, "vertical_fit", &ContentSizeFitter::vertical_fit, modes);
    }

    r.add<UIEffect>("UIEffect").field("effect_factor", &UIEffect::effect_factor);
    r.add<LocalizationKey>("LocalizationKey").field("key", &LocalizationKey::key);
    r.add<SafeArea>("SafeArea");
    // `base`, `handle` and `highlights` fill path members, while the remaining keys set plain
    // values on the joystick.
    r.add<Joystick>("Joystick")
        .field("name", &Joystick::name)
        .field("base", &Joystick::base_path)
        .field("handle", &Joystick::handle_path)
        .field("highlights", &Joystick::highlight_paths)
        .field("radius", &Joystick::radius)
        .field("dead_zone", &Joystick::dead_zone)
        .field("floating", &Joystick::floating)
        .field("highlight_min_alpha", &Joystick::highlight_min_alpha);
}

}  // namespace engine
