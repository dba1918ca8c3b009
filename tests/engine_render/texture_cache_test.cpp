// The pictures of 3D materials: shared by name and sampling while someone uses them, gone
// with their last user, decoded anew when the file changed.
#include <gtest/gtest.h>

#include "engine/core/templates.h"
#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_cache.h"
#include "support/gltf_fixture.h"

namespace engine {
namespace {

constexpr const char* kSign = "Assets/Sign.png";
constexpr const char* kLogo = "Assets/Logo.png";

struct SharedPictures : ::testing::Test {
    World world;
    Renderer renderer{world, std::make_unique<HeadlessBackend>()};
    test_gltf::MemoryAssets assets;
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
    TexturePtr new_sign = load_texture(world, kSign);
    ASSERT_TRUE(old_sign && new_sign);
    EXPECT_NE(new_sign, old_sign);
    EXPECT_EQ(new_sign->width(), load_texture(world, kLogo)->width());
    EXPECT_FALSE(old_sign->pixels().empty());
    EXPECT_EQ(load_texture(world, kSign), new_sign);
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

}  // namespace
}  // namespace engine
