// The content check of the fonts: the shipped fonts (assets/Fonts, cut to what the game
// uses by tools/make_fonts.py) draw every character of every text the game can show: each
// dictionary's texts, every string of the shipped templates and scenes, and the string
// literals of the game's code (its composed labels). A character they lack fails here
// until tools/make_fonts.py is run again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "engine/render/font_atlas.h"
#include "engine/ui/text_layout.h"
#include "platform/json.h"

namespace {

namespace fs = std::filesystem;
using game::Json;

// Where each character was first seen, by code point.
using Seen = std::map<char32_t, std::string>;

void AddText(const std::string& text, const std::string& where, Seen& seen) {
    for (char32_t c : engine::decode_utf8(text))
        if (c >= 0x20) seen.emplace(c, where);
}

void AddJson(const Json& j, const std::string& where, Seen& seen) {
    if (j.is_string()) {
        AddText(j.get<std::string>(), where, seen);
    } else if (j.is_object()) {
        for (auto& [key, value] : j.items()) {
            AddText(key, where, seen);
            AddJson(value, where, seen);
        }
    } else if (j.is_array()) {
        for (const Json& v : j) AddJson(v, where, seen);
    }
}

// Every text of the shipped JSON files (dictionaries, templates, scenes).
Seen ShippedTexts() {
    Seen seen;
    for (const auto& e : fs::recursive_directory_iterator(PP_SOURCE_DIR "/assets")) {
        if (e.path().extension() != ".json") continue;
        std::ifstream in(e.path());
        const Json j = Json::parse(in, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << e.path();
        AddJson(j, fs::relative(e.path(), PP_SOURCE_DIR).string(), seen);
    }
    return seen;
}

// Every string literal of the game's code.
Seen CodeLiterals() {
    Seen seen;
    const std::regex literal(R"re("((?:[^"\\\n]|\\.)*)")re");
    for (const auto& e : fs::recursive_directory_iterator(PP_SOURCE_DIR "/src/game")) {
        if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
        std::ifstream in(e.path());
        const std::string code((std::istreambuf_iterator<char>(in)), {});
        const std::string where = fs::relative(e.path(), PP_SOURCE_DIR).string();
        for (std::sregex_iterator m(code.begin(), code.end(), literal), end; m != end; ++m)
            AddText((*m)[1].str(), where, seen);
    }
    return seen;
}

std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

class FontCoverage : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ui_fonts.available()) << "the shipped fonts are missing";
        atlas.add_default_fonts(engine::default_font_dir());
        ASSERT_TRUE(atlas.has_fonts());
    }
    // Checks that the UI's faces and the 3D text's fonts draw every character of `seen`.
    void ExpectDrawable(const Seen& seen) {
        ASSERT_FALSE(seen.empty());
        for (const auto& [c, where] : seen) {
            const bool cjk = ui_fonts.has_glyph(engine::FontFace::Cjk, c);
            EXPECT_TRUE(ui_fonts.has_glyph(engine::FontFace::Regular, c) || cjk)
                << "'" << Utf8(c) << "' (U+" << std::hex << static_cast<uint32_t>(c) << ") of "
                << where << ": no UI font draws it; run tools/make_fonts.py";
            EXPECT_TRUE(ui_fonts.has_glyph(engine::FontFace::Bold, c) || cjk)
                << "'" << Utf8(c) << "' of " << where << ": no bold UI font draws it";
            EXPECT_TRUE(atlas.has_glyph(c))
                << "'" << Utf8(c) << "' of " << where << ": no font of the 3D text draws it";
        }
    }

    engine::FontLibrary ui_fonts{engine::default_font_dir()};
    engine::FontAtlas atlas;
};

TEST_F(FontCoverage, EveryDictionaryTemplateAndSceneTextCanBeDrawn) {
    const Seen seen = ShippedTexts();
    // The dictionaries' Chinese is in there (a sign the scan read them).
    EXPECT_TRUE(seen.count(U'车')) << "no Chinese text found in the shipped content";
    ExpectDrawable(seen);
}

TEST_F(FontCoverage, EveryLabelOfTheCodeCanBeDrawn) {
    Seen seen = CodeLiterals();
    // Numbers, coins and scores are composed at run time from printable ASCII.
    for (char32_t c = 0x20; c < 0x7F; ++c) seen.emplace(c, "printable ASCII");
    ExpectDrawable(seen);
}

TEST_F(FontCoverage, AFontWithoutTheCharacterIsCaught) {
    // The check can fail: a character of no shipped font (a rare ideograph, an emoji).
    for (char32_t c : {U'\U00020000', U'\U0001F600'}) {
        EXPECT_FALSE(ui_fonts.has_glyph(engine::FontFace::Regular, c));
        EXPECT_FALSE(ui_fonts.has_glyph(engine::FontFace::Cjk, c));
        EXPECT_FALSE(atlas.has_glyph(c));
    }
}

}  // namespace
