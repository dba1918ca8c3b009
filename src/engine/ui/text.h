#pragma once
// Text labels. The label lays its text out in its rect (wrapping at the rect's width when
// `wrap` is on), rasterises it into one texture at the screen's pixel density and keeps
// that texture until the text, its style or its rect changes. Rendering needs the UI
// system's fonts (world.service<UiSystem>()); without them the label keeps its text and
// draws nothing.
#include <string>

#include "engine/render/text_anchor.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text_layout.h"

namespace engine {

class Text : public Graphic {
  public:
    std::string text;      // UTF-8; rich-text tags when rich_text is on
    float font_size = 32;  // canvas units
    bool bold = false;     // Comfortaa Bold (synthetic bold for CJK)
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = true;  // break lines at the rect's width
    bool rich_text = true;
    float line_spacing = 1;
    // Shrinks the font (down to min_size) until the text fits the rect.
    bool best_fit = false;
    float min_size = 10;

    // Sets the text and, when it differs, has the layout look at the label again (its
    // preferred size changed). Set the text through it at run time.
    void set_text(std::string t);

    // Size of the text unwrapped / wrapped at the current rect width, canvas units.
    float preferred_width();
    float preferred_height();
    // The font size used at the last layout (differs from font_size under best fit).
    float used_font_size() const { return used_size_; }

    void populate(UiMesh& mesh) override;
    TexturePtr main_texture() const override { return texture_; }
    bool pixel_snap() const override { return true; }

  private:
    TextLayout layout_for(FontLibrary& fonts, float size, float wrap_px, float scale) const;
    float pixel_scale() const;
    std::string cache_key_;
    TexturePtr texture_;
    TextLayout layout_;
    float layout_scale_ = 1;
    float used_size_ = 0;
};

}  // namespace engine
