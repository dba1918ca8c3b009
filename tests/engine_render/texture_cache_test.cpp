// The pictures of 3D materials: shared by name and sampling while someone uses them, gone
// with their last user, decoded anew when the file changed; sized from their header and
// decoded at the first read of their pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/templates.h"
#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_cache.h"
#include "support/counted_file_assets.h"
#include "support/gltf_fixture.h"
#include "support/test_folder.h"

namespace engine {
namespace {

constexpr const char* kSign = "Assets/Sign.png";
constexpr const char* kLogo = "Assets/Logo.png";

struct SharedPictures : ::testing::Test {
    World world;
    Renderer renderer{world, std::make_unique<HeadlessBackend>()};
    // Counts the reads of each file.
    struct CountedAssets : test_gltf::MemoryAssets {
        mutable std::map<std::string, int, std::less<>> reads;
        std::optional<std::string> read(std::string_view name) const override {
            ++reads[std::string(name)];
            return MemoryAssets::read(name);
        }
    } assets;
    TextureCache& cache = renderer.textures();

    SharedPictures() {
        register_render_components(world.registry());
        const std::string dir = std::string(PP_SOURCE_DIR) + "/assets/MainGame/Textures/";
        assets.files[kSign] = *read_file(dir + "steer_default.png");
        assets.files[kLogo] = *read_file(dir + "steer_pro.png");
        assets.files["Assets/Broken.png"] = "not a picture";
        world.set_assets(&assets);
    }
    ~SharedPictures() override { world.set_assets(nullptr); }

    // A lot of `n` boxes, each naming `picture` in its own material.
    Node* lot(int n, const std::string& picture, bool repeat = false) {
        nlohmann::json children = nlohmann::json::array();
        for (int i = 0; i < n; ++i)
            children.push_back({{"name", "Box" + std::to_string(i)},
                                {"components",
                                 {{{"type", "MeshRenderer"},
                                   {"mesh", {{"shape", "box"}}},
                                   {"material", {{"texture", picture}, {"repeat", repeat}}}}}}});
        return instantiate_template(world,
                                    nlohmann::json{{"name", "Lot"}, {"children", children}}.dump(),
                                    "Lot.json", nullptr);
    }
    static TexturePtr picture_of(Node& lot, int i) {
        return lot.find("Box" + std::to_string(i))
            ->get_component<MeshRenderer>()
            ->material()
            .main_texture();
    }
    void destroy(Node* n) {
        n->destroy();
        world.frame(1.0 / 60);  // freed at the end of the frame
    }
};

TEST_F(SharedPictures, RenderersNamingOnePictureShareOneDecodeAndSamplingKeepsThemApart) {
    Node* clamped = lot(3, kSign);
    Node* tiled = lot(2, kSign, /*repeat=*/true);
    ASSERT_TRUE(clamped && tiled);
    TexturePtr a = picture_of(*clamped, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(picture_of(*clamped, 2), a);
    EXPECT_FALSE(a->repeat);
    TexturePtr b = picture_of(*tiled, 1);
    EXPECT_NE(b, a);
    EXPECT_TRUE(b->repeat);
    EXPECT_EQ(picture_of(*tiled, 0), b);
    EXPECT_EQ(cache.decode_count(), 2u);
    TexturePtr logo = load_texture(world, kLogo);  // code loading one picture joins too
    EXPECT_EQ(load_texture(world, kLogo), logo);
    EXPECT_EQ(cache.decode_count(), 3u);
}

TEST_F(SharedPictures, APictureGoesWithItsLastUserAndComesBackDecodedAnew) {
    Node* first = lot(2, kSign);
    Node* second = lot(1, kSign);
    std::weak_ptr<Texture> shown = picture_of(*first, 0);
    destroy(first);
    EXPECT_FALSE(shown.expired());  // the second lot still shows it
    EXPECT_EQ(cache.live_count(), 1u);
    destroy(second);
    EXPECT_TRUE(shown.expired());
    EXPECT_EQ(cache.live_count(), 0u);

    Node* again = lot(1, kSign);
    EXPECT_NE(picture_of(*again, 0), nullptr);
    EXPECT_EQ(cache.decode_count(), 2u);
}

TEST_F(SharedPictures, AChangedFileIsDecodedAnewWhileTheOldPictureStaysWithItsHolder) {
    TexturePtr old_sign = load_texture(world, kSign);
    assets.files[kSign] = assets.files[kLogo];
    world.frame(1.0 / 60);
    TexturePtr new_sign = load_texture(world, kSign);
    ASSERT_TRUE(old_sign && new_sign);
    EXPECT_NE(new_sign, old_sign);
    EXPECT_EQ(new_sign->width(), load_texture(world, kLogo)->width());
    EXPECT_FALSE(old_sign->pixels().empty());
    EXPECT_EQ(load_texture(world, kSign), new_sign);
}

TEST_F(SharedPictures, WithinOneFrameAPictureIsReadOnceHoweverManyRenderersNameIt) {
    Node* kerbs = lot(20, kSign);
    ASSERT_NE(kerbs, nullptr);
    EXPECT_EQ(assets.reads[kSign], 1);
    EXPECT_EQ(load_texture(world, kSign), picture_of(*kerbs, 19));
    EXPECT_EQ(assets.reads[kSign], 1);
    world.frame(1.0 / 60);
    EXPECT_EQ(load_texture(world, kSign), picture_of(*kerbs, 0));  // read again, unchanged
    EXPECT_EQ(assets.reads[kSign], 2);
    // Code asking the cache itself, without a frame, reads every time.
    EXPECT_EQ(cache.load(&assets, kSign), picture_of(*kerbs, 0));
    EXPECT_EQ(assets.reads[kSign], 3);
    // A picture that went is made anew.
    destroy(kerbs);
    const uint64_t made = cache.decode_count();
    EXPECT_NE(load_texture(world, kSign), nullptr);
    EXPECT_EQ(assets.reads[kSign], 4);
    EXPECT_EQ(cache.decode_count(), made + 1);
}

TEST_F(SharedPictures, MissingOrBrokenPicturesGiveNothingAndAWorldWithoutTheCacheStillLoads) {
    EXPECT_EQ(load_texture(world, "Assets/Missing.png"), nullptr);
    EXPECT_EQ(load_texture(world, "Assets/Broken.png"), nullptr);
    EXPECT_EQ(cache.live_count(), 0u);
    Node* broken = lot(1, "Assets/Broken.png");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(picture_of(*broken, 0), nullptr);  // drawn untextured, the rest of the level builds

    World bare;
    bare.set_assets(&assets);
    TexturePtr t = load_texture(bare, kSign, {.repeat = true, .mipmaps = true});
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->repeat && t->mipmaps);
    EXPECT_NE(load_texture(bare, kSign), t);  // nothing shares without a cache
    bare.set_assets(nullptr);
}

// The first bytes of a PNG file: its signature and a header chunk of `width` x `height`
// RGBA pixels, with no pixel data after it.
std::string png_header(uint32_t width, uint32_t height) {
    std::string out = "\x89PNG\r\n\x1a\n";
    auto u32 = [&out](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
    };
    u32(13);
    out += "IHDR";
    u32(width);
    u32(height);
    out += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, no interlace
    u32(0);                                         // CRC (not checked by the reader)
    return out;
}

TEST_F(SharedPictures, APictureIsSizedAtOnceAndDecodedOnlyWhenItsPixelsAreRead) {
    TexturePtr sign = load_texture(world, kSign);
    ASSERT_NE(sign, nullptr);
    EXPECT_FALSE(sign->pixels_decoded());
    EXPECT_GT(sign->width(), 0);
    EXPECT_GT(sign->height(), 0);
    world.frame(1.0 / 60);  // a headless frame draws nothing, so reads nothing
    EXPECT_FALSE(sign->pixels_decoded());

    const std::vector<uint8_t>& px = sign->pixels();
    EXPECT_TRUE(sign->pixels_decoded());
    ASSERT_EQ(px.size(), static_cast<size_t>(sign->width()) * sign->height() * 4);
    EXPECT_NE(std::count(px.begin(), px.end(), uint8_t{0}), static_cast<long>(px.size()));
    EXPECT_EQ(&sign->pixels(), &px);  // decoded once

    // A picture whose pixels are written before they are read starts from its decode.
    TexturePtr logo = Texture::decode(assets.files[kLogo], "logo");
    const uint8_t first = logo->pixels()[0];
    TexturePtr edited = Texture::decode(assets.files[kLogo], "logo");
    const uint64_t version = edited->version();
    EXPECT_EQ(edited->mutable_pixels()[0], first);
    EXPECT_GT(edited->version(), version);
}

TEST_F(SharedPictures, DamagedOrOversizedPicturesAreLoggedAndNeverOverrunTheirReaders) {
    // Pixel data that ends early: the size stands, the pixels read as transparent black.
    const std::string& whole = assets.files[kSign];
    TexturePtr cut = Texture::decode(whole.substr(0, whole.size() / 2), "cut");
    ASSERT_NE(cut, nullptr);
    TexturePtr full = Texture::decode(whole, "full");
    EXPECT_EQ(cut->width(), full->width());
    const std::vector<uint8_t>& px = cut->pixels();
    ASSERT_EQ(px.size(), static_cast<size_t>(cut->width()) * cut->height() * 4);
    EXPECT_EQ(std::count(px.begin(), px.end(), uint8_t{0}), static_cast<long>(px.size()));

    // A header claiming more than a GPU takes is refused before anything is allocated.
    struct Case {
        uint32_t width, height;
        bool loads;
    };
    for (const Case& c : {Case{16384, 1, true}, Case{16385, 1, false}, Case{1, 16384, true},
                          Case{1, 16385, false}, Case{0, 4, false}}) {
        TexturePtr t = Texture::decode(png_header(c.width, c.height), "header");
        EXPECT_EQ(t != nullptr, c.loads) << c.width << "x" << c.height;
        if (t) {
            EXPECT_EQ(t->pixels().size(), size_t{c.width} * c.height * 4);
        }
    }
    EXPECT_EQ(Texture::decode("", "empty"), nullptr);
}

// A world that is not drawn sizes a picture from its file's first bytes and never reads the
// file: the pixels that a later draw (or a test) asks for are read and decoded then, the same
// as a drawn world's. While its file stays the same, every load is the one picture; a file
// replaced is a new one.
TEST(DeferredPictures, AWorldNotDrawnReadsAPictureOnlyWhenItsPixelsAreRead) {
    testsupport::TestFolder folder;
    const std::string dir = std::string(PP_SOURCE_DIR) + "/assets/MainGame/Textures/";
    const std::string sign = *read_file(dir + "steer_default.png");
    const std::string logo = *read_file(dir + "steer_pro.png");
    testsupport::ReplaceFile(folder.file("Sign.png"), sign);
    testsupport::CountedFileAssets assets(folder.path().string());
    World world;
    Renderer renderer{world, std::make_unique<HeadlessBackend>()};
    world.set_assets(&assets);
    renderer.set_drawing(false);

    TexturePtr shown = load_texture(world, kSign, {.repeat = true});
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(assets.reads, 0) << "sized without reading the file";
    const TexturePtr eager = Texture::decode(sign, "sign");
    EXPECT_EQ(shown->width(), eager->width());
    EXPECT_EQ(shown->height(), eager->height());
    EXPECT_TRUE(shown->repeat);
    EXPECT_FALSE(shown->pixels_decoded());
    world.frame(1.0 / 60);
    EXPECT_EQ(load_texture(world, kSign, {.repeat = true}), shown) << "the same file";
    EXPECT_EQ(assets.reads, 0);

    EXPECT_EQ(shown->pixels(), eager->pixels()) << "read and decoded at the first read";
    EXPECT_EQ(assets.reads, 1);
    EXPECT_TRUE(shown->pixels_decoded());

    testsupport::ReplaceFile(folder.file("Sign.png"), logo);
    world.frame(1.0 / 60);
    TexturePtr replaced = load_texture(world, kSign, {.repeat = true});
    ASSERT_NE(replaced, nullptr);
    EXPECT_NE(replaced, shown);
    EXPECT_EQ(replaced->width(), Texture::decode(logo)->width());

    // A drawn world reads its pictures as they load, as before.
    renderer.set_drawing(true);
    world.frame(1.0 / 60);
    const int reads = assets.reads;
    TexturePtr drawn = load_texture(world, kSign);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(assets.reads, reads + 1);
    EXPECT_EQ(drawn->pixels(), Texture::decode(logo)->pixels());

    // A file gone by the time its pixels are read reads as transparent, logged.
    renderer.set_drawing(false);
    world.frame(1.0 / 60);
    TexturePtr gone = load_texture(world, kSign, {.repeat = true, .mipmaps = true});
    ASSERT_NE(gone, nullptr);
    std::filesystem::remove(folder.file("Sign.png"));
    const std::vector<uint8_t>& px = gone->pixels();
    ASSERT_EQ(px.size(), static_cast<size_t>(gone->width()) * gone->height() * 4);
    EXPECT_EQ(std::count(px.begin(), px.end(), uint8_t{0}), static_cast<long>(px.size()));
    world.set_assets(nullptr);
}

}  // namespace
}  // namespace engine
