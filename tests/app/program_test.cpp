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

TEST_F(ProgramTest, OffscreenRunSavesTheLaunchView) {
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

    // Runs on its virtual clock until told to stop; wait until the procedure runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Log().find("Entrance procedure entered") == std::string::npos &&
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
