// The launch's resource update through the real launch scene and the game's procedures,
// headless, against the test HTTP server: an update that changes a level's course, the
// launch after it, and each fault (server down, 404, 500, time-out, truncated file, bad
// JSON, wrong hash, wrong length, path traversal, huge file, slow drip, full disk, SIGKILL)
// reaching the menu on the last complete set of resources within 10 s of game time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "app/session.h"
#include "engine/audio/audio_device.h"
#include "engine/core/json_value.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/slider.h"
#include "framework/core/procedure_component.h"
#include "framework/runtime/resource_store.h"
#include "game/flow/check_resource_procedure.h"
#include "game/flow/menu_procedure.h"
#include "support/test_http_server.h"
#include "update_pack.h"

namespace {

namespace fs = std::filesystem;
using Fault = testsupport::TestHttpServer::Fault;

constexpr double kFrame = 1.0 / 60;
const char* const kCourse = "MainGame/Templates/Entity/Level1.json";

// The log lines of one launch with the game time each was written at.
struct Log {
    std::mutex mutex;
    std::vector<std::pair<double, std::string>> lines;
    const double* clock = nullptr;
    int sink = 0;
    Log() {
        sink = engine::add_log_sink([this](engine::LogLevel, std::string_view m) {
            std::lock_guard lock(mutex);
            lines.emplace_back(clock ? *clock : 0, std::string(m));
        });
    }
    ~Log() { engine::remove_log_sink(sink); }
    // The game time of the first line starting with `prefix`; -1 when there is none.
    double at(const std::string& prefix) {
        std::lock_guard lock(mutex);
        for (auto& [t, m] : lines)
            if (m.rfind(prefix, 0) == 0) return t;
        return -1;
    }
    bool has(const std::string& prefix) { return at(prefix) >= 0; }
    std::string text() {
        std::lock_guard lock(mutex);
        std::string out;
        for (auto& [t, m] : lines) out += std::to_string(t) + " " + m + "\n";
        return out;
    }
};

// One headless launch of the game, as the program starts it, driven frame by frame. Each
// frame sleeps 3.5 ms so that the stall time's wall-clock second has passed when its 6 s of
// game time have, as a real network keeps up with the player's clock.
class Launch {
  public:
    Launch(const std::string& data_dir, const std::string& update_url) {
        if (update_url.empty())
            unsetenv("PP_UPDATE_URL");
        else
            setenv("PP_UPDATE_URL", update_url.c_str(), 1);
        log.clock = &game_time;
        session = app::Session::start(PP_SOURCE_DIR "/assets", data_dir, nullptr, *audio);
        EXPECT_NE(session, nullptr);
        started = session != nullptr;
    }
    ~Launch() {
        session.reset();
        log.clock = nullptr;
    }

    bool at_menu() {
        auto* procedures = world().service<fw::ProcedureComponent>();
        return procedures &&
               dynamic_cast<game::MenuProcedure*>(procedures->current_procedure()) != nullptr;
    }
    // Runs until the menu is current or `seconds` of game time passed; the game time the
    // menu was reached at, or -1.
    double run_to_menu(double seconds = 30) {
        while (game_time < seconds) {
            step();
            if (at_menu()) return game_time;
        }
        return -1;
    }
    // One frame of 1/60 s game time, then a short real pause.
    void step() {
        world().frame(kFrame);
        game_time += kFrame;
        sample_bar();
        std::this_thread::sleep_for(std::chrono::microseconds(3500));
    }
    // The local z of the course's north kerb in the level shown (the changed part), or NaN
    // when no level shows within 5 more seconds.
    float north_kerb_z() {
        for (double until = game_time + 5; game_time < until;) {
            for (engine::Node* root : world().root_nodes())
                if (float z = find_north(root); !std::isnan(z)) return z;
            world().frame(kFrame);
            game_time += kFrame;
        }
        return std::nanf("");
    }

    Log log;
    double game_time = 0;
    bool started = false;
    float max_bar = 0;  // the launch view's bar while the resources were checked

  private:
    void sample_bar() {
        auto* procedures = world().service<fw::ProcedureComponent>();
        if (!procedures ||
            !dynamic_cast<game::CheckResourceProcedure*>(procedures->current_procedure()))
            return;
        if (engine::Node* bar = world().find("GameFramework/UICanvasRoot/LaunchView/Progress/Bar"))
            if (auto* slider = bar->get_component<engine::Slider>())
                max_bar = std::max(max_bar, slider->value());
    }
    float find_north(engine::Node* node) {
        if (node->name() == "North" && node->parent() && node->parent()->name() == "Kerbs")
            return node->local_position().z;
        for (engine::Node* c : node->children())
            if (float z = find_north(c); !std::isnan(z)) return z;
        return std::nanf("");
    }

    std::unique_ptr<engine::AudioDevice> audio = engine::make_audio_device(true);
    std::unique_ptr<app::Session> session;  // before the device it plays on goes
    engine::World& world() { return *session->world; }
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The shipped course with its north kerb at `z`, as text.
std::string course_with_north_kerb(float z) {
    engine::Json j = engine::Json::parse(slurp(fs::path(PP_SOURCE_DIR "/assets") / kCourse));
    for (auto& c : j["children"])
        if (c.value("name", "") == "Kerbs")
            for (auto& k : c["children"])
                if (k.value("name", "") == "North") k["position"] = {0, 0, z};
    return j.dump(2);
}

class LaunchUpdateTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = new testsupport::TestHttpServer;
        site = fs::temp_directory_path() / ("pp-launch-update-" + std::to_string(getpid()));
        // Version 1 moves the north kerb of level 1; version 2 moves it again and adds a
        // file of its own.
        publish(1, 10.5f, "");
        std::string big(256 * 1024, '\0');
        uint32_t x = 7;
        for (char& c : big) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
        publish(2, 9.5f, big);
        publish_traversal(3);
        // A device holding the complete version 1, copied into each fault case.
        Launch first((site / "device-v1").string(), url(1));
        ASSERT_GT(first.run_to_menu(), 0) << first.log.text();
        ASSERT_TRUE(first.log.has("资源更新结果:True"));
    }
    // Version `v` whose list names a file "../../Extra.bin": refused whole.
    static void publish_traversal(int v) {
        fw::VersionList list;
        list.internal_resource_version = v;
        const std::string payload = fw::zlib_compress("owned");
        list.files = {{"MainGame/Extra.bin", 5, fw::crc32_of("owned"),
                       static_cast<int64_t>(payload.size()), fw::crc32_of(payload)}};
        std::string plain = fw::serialize_version_list(list);
        plain.replace(plain.find("MainGame/Extra.bin"), 18, "../../Extra.bin");
        const std::string zipped = fw::zlib_compress(plain);
        digests[v] = fw::digest_version_list(plain, zipped);
        const std::string base = "/v" + std::to_string(v);
        server->put(base + "/version.txt", updatepack::version_info_json(v, digests[v]));
        server->put(base + "/Android/" + fw::version_list_file_name(digests[v].hash_code) + ".z",
                    zipped);
        server->put(base + "/Android/../../Extra.bin." + fw::hash_hex(fw::crc32_of("owned")) + ".z",
                    payload);
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
        std::error_code ec;
        fs::remove_all(site, ec);
    }
    // Builds version `v` from the shipped assets with the course changed (and Extra.bin
    // when `extra` is not empty) into the site, served below /v<N>.
    static void publish(int v, float north_z, const std::string& extra) {
        const fs::path assets = site / ("assets" + std::to_string(v));
        fs::create_directories(assets);
        fs::copy(PP_SOURCE_DIR "/assets", assets, fs::copy_options::recursive);
        std::ofstream(assets / kCourse) << course_with_north_kerb(north_z);
        if (!extra.empty()) std::ofstream(assets / "MainGame/Extra.bin", std::ios::binary) << extra;
        const fs::path out = site / ("v" + std::to_string(v));
        const auto r = updatepack::build_update_folder(assets.string(), v, out.string());
        ASSERT_TRUE(r.ok) << r.error;
        server->put_folder("/v" + std::to_string(v), out);
        digests[v] = r.digest;
    }
    static std::string url(int v) { return server->url("/v" + std::to_string(v)); }
    static std::string list_path(int v) {
        return "/v" + std::to_string(v) + "/Android/" +
               fw::version_list_file_name(digests[v].hash_code) + ".z";
    }
    static std::string file_path(int v, const std::string& name) {
        for (const std::string& p :
             server->paths("/v" + std::to_string(v) + "/Android/" + name + "."))
            return p;
        return "";
    }

    void SetUp() override {
        data = fs::temp_directory_path() /
               ("pp-launch-data-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::error_code ec;
        fs::remove_all(data, ec);
        fs::create_directories(data);
    }
    // This test's device starts from the complete version 1.
    void hold_version_1() {
        fs::copy(site / "device-v1" / "Resources", data / "Resources", fs::copy_options::recursive);
    }
    void TearDown() override {
        server->clear_faults();
        std::error_code ec;
        fs::remove_all(data, ec);
        unsetenv("PP_UPDATE_URL");
    }

    // The store holds a complete set of `version` (0: none) and nothing half-written.
    void expect_consistent(int32_t version) {
        fw::ResourceStore store((data / "Resources").string());
        store.open();
        EXPECT_EQ(store.internal_resource_version(), version);
        if (store.active())
            for (const fw::VersionFile& f : store.active()->files) {
                const std::string packaged = slurp(fs::path(PP_SOURCE_DIR "/assets") / f.name);
                EXPECT_TRUE(store.holds(f) || fw::crc32_of(packaged) == f.hash_code) << f.name;
            }
        int parts = 0;
        if (fs::exists(data / "Resources"))
            for (auto& e : fs::recursive_directory_iterator(data / "Resources"))
                parts += e.path().extension() == ".part";
        EXPECT_EQ(parts, 0);
    }

    static testsupport::TestHttpServer* server;
    static fs::path site;
    static std::map<int, fw::VersionListDigest> digests;
    fs::path data;
};

testsupport::TestHttpServer* LaunchUpdateTest::server = nullptr;
fs::path LaunchUpdateTest::site;
std::map<int, fw::VersionListDigest> LaunchUpdateTest::digests;

TEST_F(LaunchUpdateTest, AnUpdateChangesTheCourseAndTheNextLaunchIsUpToDate) {
    {
        Launch launch(data.string(), url(1));
        ASSERT_GT(launch.run_to_menu(), 0) << launch.log.text();
        const std::string course = file_path(1, kCourse);
        const std::string size = std::to_string(server->file(course).size());
        for (const std::string& line :
             {std::string("当前为热更新模式, Web请求最新版本号..."),
              std::string("CheckVersionList:NeedUpdate"), std::string("更新资源列表文件..."),
              "需要更新资源个数:1,资源大小:" + size + ",下载地址:" + url(1) + "/Android",
              std::string("资源更新结果:True"), std::string("Initial Resource Completed!")})
            EXPECT_TRUE(launch.log.has(line)) << line << "\n" << launch.log.text();
        EXPECT_FLOAT_EQ(launch.north_kerb_z(), 10.5f) << "the menu's level shows the new course";
    }
    expect_consistent(1);
    {
        Launch again(data.string(), url(1));
        ASSERT_GT(again.run_to_menu(), 0) << again.log.text();
        EXPECT_TRUE(again.log.has("CheckVersionList:Updated")) << again.log.text();
        EXPECT_TRUE(again.log.has("资源已是最新,无需更新."));
        EXPECT_FALSE(again.log.has("更新资源列表文件..."));
        EXPECT_FLOAT_EQ(again.north_kerb_z(), 10.5f);
    }
}

TEST_F(LaunchUpdateTest, WithoutAnAddressNothingIsRequestedAndTheShippedCourseShows) {
    const size_t before = server->requests().size();
    Launch launch(data.string(), "");
    ASSERT_GT(launch.run_to_menu(), 0) << launch.log.text();
    EXPECT_EQ(server->requests().size(), before);
    EXPECT_FALSE(launch.log.has("当前为热更新模式"));
    EXPECT_FLOAT_EQ(launch.north_kerb_z(), 12.6f);
    EXPECT_FALSE(fs::exists(data / "Resources"));
}

struct FaultCase {
    const char* name;
    // Sets the fault up; returns the address to launch with.
    std::function<std::string()> inject;
    const char* line;  // the log line (prefix) that says why no update was taken
    float bar = 0;     // how far the launch view's bar must have come
};

// Each fault: the menu is reached within 10 s of game time after the line that says why,
// version 1 stays complete and shown, and nothing half-written stays behind.
TEST_F(LaunchUpdateTest, EveryFaultReachesTheMenuOnTheLastCompleteSet) {
    auto damaged = [](const std::string& path, std::function<std::string(std::string)> damage) {
        const std::string good = server->file(path);
        server->put(path, damage(good));
        return good;
    };
    std::vector<std::pair<std::string, std::string>> restore;  // served bytes to put back
    const std::string course = file_path(2, kCourse), extra = file_path(2, "MainGame/Extra.bin");
    const FaultCase cases[] = {
        {"server down",
         [] {
             return "http://127.0.0.1:" +
                    std::to_string(testsupport::TestHttpServer::closed_port());
         },
         "热更失败: Web请求version.txt失败"},
        {"404",
         [] {
             server->fault("/v2/version.txt", Fault::NotFound);
             return url(2);
         },
         "热更失败: Web请求version.txt失败"},
        {"500",
         [] {
             server->fault(list_path(2), Fault::ServerError);
             return url(2);
         },
         "热更失败: 更新资源列表文件失败"},
        {"time-out",
         [] {
             server->fault("/v2/version.txt", Fault::Hang);
             return url(2);
         },
         "热更失败: 请求version.txt在6秒内没有进展"},
        {"truncated file",
         [&] {
             server->fault(course, Fault::Truncate);
             return url(2);
         },
         "资源更新结果:False"},
        {"bad JSON in version.txt",
         [&] {
             restore.emplace_back("/v2/version.txt", damaged("/v2/version.txt", [](std::string b) {
                                      return b.substr(0, b.size() / 2);
                                  }));
             return url(2);
         },
         "热更失败: 解析version.txt信息失败!"},
        {"wrong hash",
         [&] {
             restore.emplace_back(course, damaged(course, [](std::string b) {
                                      b[b.size() / 2] ^= 0x20;
                                      return b;
                                  }));
             return url(2);
         },
         "资源更新结果:False"},
        {"wrong length",
         [&] {
             restore.emplace_back(
                 course, damaged(course, [](std::string b) { return b.substr(0, b.size() - 3); }));
             return url(2);
         },
         "资源更新结果:False"},
        {"path traversal", [] { return url(3); }, "热更失败: 更新资源列表文件失败"},
        {"huge file",
         [&] {
             server->fault(extra, Fault::Endless);
             return url(2);
         },
         "资源更新结果:False"},
        {"slow drip",
         [&] {
             server->fault(extra, Fault::Drip);
             return url(2);
         },
         "热更失败: 更新资源在6秒内没有进展"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(data / "Resources", ec);
        hold_version_1();
        {
            Launch launch(data.string(), c.inject());
            const double menu = launch.run_to_menu();
            ASSERT_GT(menu, 0) << launch.log.text();
            const double fault = launch.log.at(c.line);
            ASSERT_GE(fault, 0) << launch.log.text();
            EXPECT_LE(menu - fault, 10.0) << launch.log.text();
            // Even a server that never answers keeps the player no longer than that.
            EXPECT_LE(menu - launch.log.at("当前为热更新模式"), 10.0) << launch.log.text();
            EXPECT_FALSE(launch.log.has("资源更新结果:True"));
            EXPECT_GE(launch.max_bar, c.bar);
            EXPECT_FLOAT_EQ(launch.north_kerb_z(), 10.5f) << "version 1 is still what shows";
        }
        server->clear_faults();
        for (auto& [path, bytes] : restore) server->put(path, bytes);
        restore.clear();
        expect_consistent(1);
    }
    // The retry on the next launch completes.
    Launch retry(data.string(), url(2));
    ASSERT_GT(retry.run_to_menu(), 0) << retry.log.text();
    EXPECT_TRUE(retry.log.has("资源更新结果:True")) << retry.log.text();
    EXPECT_FLOAT_EQ(retry.north_kerb_z(), 9.5f);
    expect_consistent(2);
}

// The stall time of the update: an answer a second before it is taken, one after it is not.
TEST_F(LaunchUpdateTest, AnAnswerInsideTheStallTimeIsTakenOneAfterItIsNot) {
    const double stall = game::CheckResourceProcedure::kStallSeconds;
    struct Case {
        double answer_after;  // game seconds after the request
        bool taken;
    } cases[] = {{stall - 1, true}, {stall + 0.5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer_after);
        std::error_code ec;
        fs::remove_all(data, ec);
        server->fault("/v1/version.txt", Fault::Hang);
        Launch launch(data.string(), url(1));
        while (!launch.log.has("当前为热更新模式") && launch.game_time < 5) launch.step();
        const double asked = launch.game_time;
        while (launch.game_time < asked + c.answer_after) launch.step();
        server->clear_faults();
        ASSERT_GT(launch.run_to_menu(), 0) << launch.log.text();
        EXPECT_EQ(launch.log.has("资源更新结果:True"), c.taken) << launch.log.text();
        EXPECT_EQ(launch.log.has("热更失败: 请求version.txt在6秒内没有进展"), !c.taken);
        expect_consistent(c.taken ? 1 : 0);
    }
}

// Runs `body` in a child process that leaves by _exit (nothing of the parent torn down);
// its pid.
template <class Body>
pid_t fork_child(Body body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    return pid;
}

// A full disk, simulated with RLIMIT_FSIZE in a child (a small tmpfs needs root): writing
// the 256 KiB file fails with EFBIG as a full disk fails with ENOSPC.
TEST_F(LaunchUpdateTest, AFullDiskReachesTheMenuOnTheLastCompleteSet) {
    hold_version_1();
    const pid_t child = fork_child([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{128 * 1024, 128 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        Launch launch(data.string(), url(2));
        const double menu = launch.run_to_menu();
        const double fault = launch.log.at("资源更新结果:False");
        const bool kept = launch.north_kerb_z() == 10.5f;
        return menu > 0 && fault >= 0 && menu - fault <= 10 && kept ? 0 : 1;
    });
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the menu showed version 1 after the failed write";
    expect_consistent(1);
}

// A SIGKILL in the middle of the download, and the restart finishes the update.
TEST_F(LaunchUpdateTest, ASigkillInTheMiddleAndARestartFinishTheUpdate) {
    hold_version_1();
    server->fault(file_path(2, kCourse), Fault::Hang);  // after Extra.bin has arrived
    const pid_t child = fork_child([&] {
        Launch launch(data.string(), url(2));
        launch.run_to_menu();
        return 0;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (server->hanging() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(server->hanging(), 1u);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    server->clear_faults();
    expect_consistent(1);

    Launch restart(data.string(), url(2));
    ASSERT_GT(restart.run_to_menu(), 0) << restart.log.text();
    EXPECT_TRUE(restart.log.has("需要更新资源个数:1,")) << "Extra.bin was kept; the course is left";
    EXPECT_TRUE(restart.log.has("资源更新结果:True")) << restart.log.text();
    EXPECT_FLOAT_EQ(restart.north_kerb_z(), 9.5f);
    expect_consistent(2);
}

}  // namespace
