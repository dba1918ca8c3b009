// The program itself: offscreen, `parkpilot --offscreen --frames 60 --screenshot FILE`
// renders real frames with no display and saves the last one, which shows the launch view;
// headless, SIGTERM and SIGINT end it cleanly after the game's exit step.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};

class ProgramTest : public ::testing::Test {
  protected:
    ProgramTest() {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("parkpilot-shot-" + std::to_string(rd()));
        fs::create_directories(dir_);
    }
    ~ProgramTest() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Runs the program with `args` and the screenshot going to `shot`; its exit code.
    int Run(const std::string& args, const fs::path& shot) const {
        // The GL driver (Mesa) keeps a few allocations past its unload, where the leak checker
        // of a sanitizer build cannot name them; leaks of our own code are checked in-process.
        const std::string cmd =
            "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 '" PP_BUILD_DIR "/parkpilot' " +
            args + " --screenshot '" + shot.string() + "' --data-dir '" + (dir_ / "data").string() +
            "' > '" + (dir_ / "log.txt").string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Log() const {
        std::ifstream in(dir_ / "log.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    fs::path dir_;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    bool Near(int x, int y, Rgb c, int tolerance) const {
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance &&
               std::abs(p[2] - c.b) <= tolerance;
    }
    // Pixels near `c` in rows y0..y1 (exclusive), and the columns they span.
    struct Area {
        int count = 0, min_x = 1 << 30, max_x = -1;
    };
    Area Find(Rgb c, int y0, int y1, int tolerance = 20) const {
        Area a;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < width; ++x)
                if (Near(x, y, c, tolerance)) {
                    ++a.count;
                    a.min_x = std::min(a.min_x, x);
                    a.max_x = std::max(a.max_x, x);
                }
        return a;
    }
};

bool LoadPng(const fs::path& path, Picture& out) {
    int channels = 0;
    unsigned char* px = stbi_load(path.string().c_str(), &out.width, &out.height, &channels, 3);
    if (!px) return false;
    out.rgb.assign(px, px + static_cast<size_t>(out.width) * out.height * 3);
    stbi_image_free(px);
    return true;
}

// The logo's outline and the bar's track share the deep blue; the bar fills orange.
constexpr Rgb kDeepBlue{0x1C, 0x4E, 0x9A};
constexpr Rgb kBarFill{0xFF, 0xA7, 0x26};

TEST_F(ProgramTest, OffscreenRunsSaveTheLaunchViewOnPhonesAndTablets) {
    const struct {
        const char* size;
        int width, height;
    } screens[] = {{"450x800", 450, 800}, {"390x845", 390, 845}, {"600x800", 600, 800}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.size);
        const fs::path shot = dir_ / (std::string("launch-") + screen.size + ".png");
        ASSERT_EQ(Run(std::string("--offscreen --frames 60 --size ") + screen.size, shot), 0)
            << "see " << (dir_ / "log.txt");
        Picture pic;
        ASSERT_TRUE(LoadPng(shot, pic)) << "no PNG at " << shot;
        EXPECT_EQ(pic.width, screen.width);
        EXPECT_EQ(pic.height, screen.height);

        std::set<int> colours;
        for (size_t i = 0; i + 2 < pic.rgb.size(); i += 21)
            colours.insert(pic.rgb[i] << 16 | pic.rgb[i + 1] << 8 | pic.rgb[i + 2]);
        EXPECT_GT(colours.size(), 50u) << "one flat colour (or nearly)";

        const int half = pic.height / 2;
        EXPECT_GT(pic.Find(kDeepBlue, 0, half).count, 500) << "no logo in the upper half";
        const Picture::Area track = pic.Find(kDeepBlue, half, pic.height);
        const Picture::Area fill = pic.Find(kBarFill, half, pic.height);
        EXPECT_GT(fill.count, 500) << "no filled bar in the lower half";
        EXPECT_GT(track.count, 500) << "no bar track in the lower half";
        // The whole bar is on screen, with room at both sides.
        EXPECT_GT(track.min_x, pic.width / 20);
        EXPECT_LT(track.max_x, pic.width - pic.width / 20);
        EXPECT_LT(fill.max_x, track.max_x) << "the bar is not full yet after one second";
    }
}

class QuitSignals : public ProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(QuitSignals, EndTheProgramAfterTheExitStep) {
    const int sig = GetParam();
    const std::string log_file = (dir_ / "log.txt").string();
    const std::string data = (dir_ / "data").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const char* argv[] = {PP_BUILD_DIR "/parkpilot", "--headless", "--data-dir", data.c_str(),
                          nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Runs on its virtual clock until told to stop; wait until the entrance procedure ran.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Log().find("Lunch:初始化游戏设置.") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of quitting";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string log = Log();
    EXPECT_NE(log.find(sig == SIGTERM ? "Quit on SIGTERM" : "Quit on SIGINT"), std::string::npos)
        << log;
    const size_t exit_step = log.find("Exit Time:");
    const size_t shutdown = log.find("Shutdown game framework");
    EXPECT_NE(exit_step, std::string::npos) << "the game's exit step did not run\n" << log;
    EXPECT_LT(exit_step, shutdown) << "the exit step runs before the framework shuts down";
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignals, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

}  // namespace
