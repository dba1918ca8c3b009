// UI pictures come through the renderer's picture cache: one texture for a picture the UI
// and a 3D material both show, kept by the UI for the session, and never decoded by a
// headless run that only lays it out.
#include <gtest/gtest.h>

#include "engine/render/renderer.h"
#include "engine/render/texture_cache.h"
#include "support/memory_assets.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

constexpr const char* kSign = "Assets/Sign.png";

class UiPictures : public UiFixture {
  protected:
    UiPictures() {
        const std::string dir = std::string(PP_SOURCE_DIR) + "/assets/MainGame/Textures/";
        assets.files[kSign] = *read_file(dir + "steer_default.png");
        world.set_assets(&assets);
    }
    ~UiPictures() override { world.set_assets(nullptr); }

    test_support::MemoryAssets assets;
    Renderer renderer{world, std::make_unique<HeadlessBackend>()};
};

TEST_F(UiPictures, TheUiAndMaterialsShareOnePictureThatTheUiKeepsForTheSession) {
    TexturePtr ui_sign = ui->load_texture(kSign);
    ASSERT_NE(ui_sign, nullptr);
    EXPECT_EQ(load_texture(world, kSign), ui_sign);
    EXPECT_EQ(ui->texture_from_bytes(kSign, assets.files[kSign]), ui_sign);
    // Bytes a form read itself join the cache under their name too.
    TexturePtr read = ui->texture_from_bytes("Assets/Read.png", assets.files[kSign]);
    ASSERT_NE(read, nullptr);
    assets.files["Assets/Read.png"] = assets.files[kSign];
    EXPECT_EQ(load_texture(world, "Assets/Read.png"), read);
    EXPECT_EQ(renderer.textures().decode_count(), 2u);

    std::weak_ptr<Texture> kept = ui_sign;
    ui_sign.reset();
    read.reset();
    EXPECT_FALSE(kept.expired());  // the UI's, for the session
    EXPECT_EQ(ui->load_texture(kSign), kept.lock());

    EXPECT_EQ(ui->load_texture("Assets/Missing.png"), nullptr);
    EXPECT_EQ(ui->texture_from_bytes("Assets/Broken.png", "not a picture"), nullptr);
}

TEST_F(UiPictures, AHeadlessRunSizesAnImageFromItsPictureWithoutDecodingIt) {
    renderer.set_drawing(false);
    Image& img = image_node(*root, "Sign", {10, 10});
    img.sprite_asset = kSign;
    frames(2);
    img.set_native_size();
    TexturePtr tex = img.main_texture();
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(img.node().get_component<RectTransform>()->size_delta(),
              Vec2(tex->width(), tex->height()));
    frames(2);
    EXPECT_FALSE(tex->pixels_decoded());
}

}  // namespace
}  // namespace ui_test
