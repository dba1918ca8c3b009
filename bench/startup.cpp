// Start-up of the real program beside a bare SDL + EGL program (bench/bare/), each a child
// process on SDL's offscreen driver, timed from the spawn:
//   BM_BareProgram   the yardstick: window, GLES context, one cleared frame, quit.
//   BM_FirstFrame    `parkpilot --offscreen --frames 1`: to the first launch-view frame
//                    and the whole run with its exit; the ratios to the bare program, and
//                    the shared libraries the process has mapped at its first frame.
//   BM_MenuReady     `parkpilot --offscreen` until the menu takes input (then SIGTERM).
// Times come from the program's own debug lines ("First frame shown", "MenuProcedure: the
// menu takes input") as they reach the pipe; peak RSS is the child's ru_maxrss. The data
// folder is made by one run before the timed ones, so they are a usual start (store there,
// shader caches warm).
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Run {
    bool ok = false;
    double first_frame_ms = -1;  // when "First frame shown" arrived
    double stop_line_ms = -1;    // when the awaited line arrived
    double exit_ms = -1;         // when the process was reaped
    double peak_rss_mib = 0;
    int libraries = 0;  // shared objects mapped when the first frame was shown
};

// The shared objects a live process has mapped (each file once).
int mapped_libraries(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> files;
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        if (path.find(".so") != std::string::npos) files.insert(path);
    }
    return static_cast<int>(files.size());
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs `args`, reading its stderr and stdout line by line. With `stop_line`, the child gets
// SIGTERM once a line holding it arrives. Gives up (SIGKILL) after 120 s.
Run run_program(const std::vector<std::string>& args, const std::string& stop_line = "") {
    Run r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return r;
    }
    std::string pending;
    bool stopped = false;
    char buf[4096];
    while (true) {
        pollfd p{fds[0], POLLIN, 0};
        const int left_ms = static_cast<int>(120000 - ms_since(start));
        if (left_ms <= 0 || poll(&p, 1, left_ms) <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        pending.append(buf, static_cast<size_t>(n));
        for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
            const std::string line = pending.substr(0, nl);
            if (r.first_frame_ms < 0 && line.find("First frame shown") != std::string::npos) {
                r.first_frame_ms = ms_since(start);
                r.libraries = mapped_libraries(pid);
            }
            if (!stop_line.empty() && !stopped && line.find(stop_line) != std::string::npos) {
                r.stop_line_ms = ms_since(start);
                kill(pid, SIGTERM);
                stopped = true;
            }
        }
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.exit_ms = ms_since(start);
    r.peak_rss_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && r.first_frame_ms >= 0 &&
           (stop_line.empty() || r.stop_line_ms >= 0);
    return r;
}

void use_offscreen_drivers() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

const std::string& data_dir() {
    static const std::string dir = [] {
        const fs::path d =
            fs::temp_directory_path() / ("pp_bench_startup_" + std::to_string(getpid()));
        fs::remove_all(d);
        return d.string();
    }();
    return dir;
}

std::vector<std::string> game_args(bool one_frame) {
    std::vector<std::string> a{std::string(PP_BUILD_DIR) + "/parkpilot",
                               "--offscreen",
                               "--log-level",
                               "debug",
                               "--data-dir",
                               data_dir()};
    if (one_frame) {
        a.push_back("--frames");
        a.push_back("1");
    }
    return a;
}

// The bare program's figures: the median of five runs, measured once.
struct Yardstick {
    double run_ms = 0, first_frame_ms = 0, rss_mib = 0;
};

const Yardstick& bare() {
    static const Yardstick y = [] {
        use_offscreen_drivers();
        std::vector<Run> runs;
        for (int i = 0; i < 5; ++i)
            if (Run r = run_program({std::string(PP_BUILD_DIR) + "/bare_sdl_egl"}); r.ok)
                runs.push_back(r);
        Yardstick out;
        if (runs.empty()) return out;
        auto median = [&](auto field) {
            std::vector<double> v;
            for (const Run& r : runs) v.push_back(field(r));
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        out.run_ms = median([](const Run& r) { return r.exit_ms; });
        out.first_frame_ms = median([](const Run& r) { return r.first_frame_ms; });
        out.rss_mib = median([](const Run& r) { return r.peak_rss_mib; });
        // The game's data folder and shader caches, made before any timed run.
        run_program(game_args(true));
        return out;
    }();
    return y;
}

// Figures of the runs of one benchmark; each counter is the median of its runs (a loaded
// machine makes single runs jump).
class Figures {
  public:
    void add(const char* name, double value) { values_[name].push_back(value); }
    void report(benchmark::State& state) {
        for (auto& [name, v] : values_) {
            std::sort(v.begin(), v.end());
            state.counters[name] = v[v.size() / 2];
        }
    }

  private:
    std::map<std::string, std::vector<double>> values_;
};

// Runs `args` once per iteration (stopped at `stop_line` when given): the iteration's time
// is `time_ms` of the run, `add` records its figures; a failed run skips the benchmark with
// `failure`.
template <class TimeMs, class Add>
void time_runs(benchmark::State& state, const std::vector<std::string>& args,
               const std::string& stop_line, const char* failure, TimeMs time_ms, Add add) {
    Figures f;
    for (auto _ : state) {
        const Run r = run_program(args, stop_line);
        if (!r.ok) {
            state.SkipWithError(failure);
            break;
        }
        state.SetIterationTime(time_ms(r) / 1000);
        add(r, f);
    }
    f.report(state);
}

// The yardstick for the ratios; null, and the benchmark skipped, when the bare program
// could not run.
const Yardstick* bare_or_skip(benchmark::State& state) {
    const Yardstick& y = bare();
    if (y.run_ms > 0) return &y;
    state.SkipWithError("the bare program failed");
    return nullptr;
}

void BM_BareProgram(benchmark::State& state) {
    use_offscreen_drivers();
    time_runs(
        state, {std::string(PP_BUILD_DIR) + "/bare_sdl_egl"}, "", "the bare program failed",
        [](const Run& r) { return r.exit_ms; },
        [](const Run& r, Figures& f) {
            f.add("first_frame_ms", r.first_frame_ms);
            f.add("peak_rss_MiB", r.peak_rss_mib);
            f.add("libraries", r.libraries);
        });
}
BENCHMARK(BM_BareProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FirstFrame(benchmark::State& state) {
    const Yardstick* y = bare_or_skip(state);
    if (!y) return;
    time_runs(
        state, game_args(true), "", "parkpilot --offscreen --frames 1 failed",
        [](const Run& r) { return r.exit_ms; },
        [y](const Run& r, Figures& f) {
            f.add("first_frame_ms", r.first_frame_ms);
            f.add("first_frame_x_bare", r.first_frame_ms / y->first_frame_ms);
            f.add("run_x_bare", r.exit_ms / y->run_ms);
            f.add("peak_rss_MiB", r.peak_rss_mib);
            f.add("rss_x_bare", r.peak_rss_mib / y->rss_mib);
            f.add("libraries", r.libraries);
        });
}
BENCHMARK(BM_FirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MenuReady(benchmark::State& state) {
    const Yardstick* y = bare_or_skip(state);
    if (!y) return;
    time_runs(
        state, game_args(false), "MenuProcedure: the menu takes input",
        "parkpilot --offscreen did not reach the menu", [](const Run& r) { return r.stop_line_ms; },
        [y](const Run& r, Figures& f) {
            f.add("menu_x_bare", r.stop_line_ms / y->run_ms);
            f.add("peak_rss_MiB", r.peak_rss_mib);
            f.add("rss_x_bare", r.peak_rss_mib / y->rss_mib);
        });
}
BENCHMARK(BM_MenuReady)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
