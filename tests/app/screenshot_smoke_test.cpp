// The program itself, offscreen: `parkpilot --offscreen --frames 60 --screenshot FILE`
// renders real frames with no display and saves the last one, which shows the launch view.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};

class ScreenshotSmoke : public ::testing::Test {
  protected:
    ScreenshotSmoke() {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("parkpilot-shot-" + std::to_string(rd()));
        fs::create_directories(dir_);
    }
    ~ScreenshotSmoke() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Runs the program with `args` and the screenshot going to `shot`; its exit code.
    int Run(const std::string& args, const fs::path& shot) const {
        const std::string cmd = "SDL_VIDEODRIVER=offscreen '" PP_BUILD_DIR "/parkpilot' " + args +
                                " --screenshot '" + shot.string() + "' --data-dir '" +
                                (dir_ / "data").string() + "' > '" + (dir_ / "log.txt").string() +
                                "' 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
};

// Pixels of the picture within `tolerance` (per channel) of `c`.
int CountNear(const unsigned char* px, int n, Rgb c, int tolerance) {
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned char* p = px + i * 3;
        if (std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance &&
            std::abs(p[2] - c.b) <= tolerance)
            ++count;
    }
    return count;
}

TEST_F(ScreenshotSmoke, OffscreenRunSavesTheLaunchView) {
    const fs::path shot = dir_ / "launch.png";
    ASSERT_EQ(Run("--offscreen --frames 60", shot), 0) << "see " << (dir_ / "log.txt");
    ASSERT_TRUE(fs::is_regular_file(shot));

    int w = 0, h = 0, channels = 0;
    unsigned char* px = stbi_load(shot.string().c_str(), &w, &h, &channels, 3);
    ASSERT_NE(px, nullptr) << "not a PNG";
    EXPECT_EQ(w, 450);
    EXPECT_EQ(h, 800);
    const int n = w * h;

    std::set<int> colours;
    for (int i = 0; i < n; i += 7)
        colours.insert(px[i * 3] << 16 | px[i * 3 + 1] << 8 | px[i * 3 + 2]);
    EXPECT_GT(colours.size(), 50u) << "one flat colour (or nearly)";
    // The progress bar's orange fill and dark-blue track, and the logo's deep-blue outline.
    EXPECT_GT(CountNear(px, n, {0xFF, 0xA7, 0x26}, 24), 1000) << "no bar fill";
    EXPECT_GT(CountNear(px, n, {0x1C, 0x4E, 0x9A}, 24), 1000) << "no bar track or logo";
    stbi_image_free(px);
}

}  // namespace
