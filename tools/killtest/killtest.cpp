// Kill test: plays the game headless with the autopilot on one data folder and SIGKILLs it
// at random moments, again and again. After each kill the player's store must
//   - open cleanly: no damage found, no backup restored, no error line;
//   - pass SQLite's full integrity check;
//   - hold at least what the last "UserData saved:" line of any run reported (the game
//     logs it after each save that returned): GAME_LEVEL, MONEY and each level's best
//     stars never go back from a finished save. In an autopilot run they only grow.
// Each run starts at the level the store has reached, so progress carries across kills.
//
//   build/killtest [--kills N] [--seed S] [--lines L] [--min-ms A] [--max-ms B]
//                  [--game PROGRAM] [--data-dir DIR] [--keep]
//
// The kill moment is tied to the game's progress, not to the clock: each run is killed
// after a random one of the first L lines of its log (start-up, the store, the scene, then
// two save lines per level), A to B ms after that line came. So a slow or loaded machine
// kills at the same places in the game as a fast one, only later. Defaults: 1000 kills, a
// random seed (printed, so a failure can be replayed), L = 30, 0 to 250 ms, the parkpilot
// beside this program, and a fresh folder "killtest-data" in the working directory,
// removed after a passing run unless --keep. Exit code 0 when every kill passed, 1 on the
// first failure (its folder is kept), 2 for a bad command line or a game that cannot be
// started.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "framework/core/setting_store.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// What the store holds of the player's progress (or what a save line reported).
struct Progress {
    int level = 1;
    int money = 0;
    std::map<std::string, int> stars;  // level id text -> best stars

    // Empty when `now` holds everything of `before`; else what went back.
    static std::string went_back(const Progress& before, const Progress& now) {
        std::string out;
        if (now.level < before.level)
            out +=
                " GAME_LEVEL " + std::to_string(before.level) + " -> " + std::to_string(now.level);
        if (now.money < before.money)
            out += " MONEY " + std::to_string(before.money) + " -> " + std::to_string(now.money);
        for (const auto& [id, n] : before.stars) {
            auto it = now.stars.find(id);
            const int got = it == now.stars.end() ? -1 : it->second;
            if (got < n)
                out += " level " + id + " stars " + std::to_string(n) + " -> " +
                       (got < 0 ? std::string("none") : std::to_string(got));
        }
        return out;
    }
    // The larger of each value.
    void raise_to(const Progress& other) {
        level = std::max(level, other.level);
        money = std::max(money, other.money);
        for (const auto& [id, n] : other.stars) stars[id] = std::max(stars[id], n);
    }
};

bool parse_stars(const std::string& text, std::map<std::string, int>& out) {
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return false;
    out.clear();
    for (const auto& [id, n] : j.items()) {
        if (!n.is_number_integer()) return false;
        out[id] = n.get<int>();
    }
    return true;
}

// "… UserData saved: GAME_LEVEL=3 MONEY=420 COMPLETE_LEVELS={"1":3,"2":3}"
std::optional<Progress> parse_save_line(const std::string& line) {
    constexpr const char* kTag = "UserData saved: GAME_LEVEL=";
    const size_t at = line.find(kTag);
    if (at == std::string::npos) return std::nullopt;
    Progress p;
    int used = 0;
    if (std::sscanf(line.c_str() + at + std::strlen(kTag), "%d MONEY=%d COMPLETE_LEVELS=%n",
                    &p.level, &p.money, &used) != 2 ||
        used == 0)
        return std::nullopt;
    if (!parse_stars(line.substr(at + std::strlen(kTag) + used), p.stars)) return std::nullopt;
    return p;
}

struct Options {
    int kills = 1000;
    uint64_t seed = std::random_device{}();
    int lines = 30;
    int min_ms = 0, max_ms = 250;
    std::string game;
    std::string data_dir = "killtest-data";
    bool keep = false;
};

bool parse_args(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto number = [&](auto& out) {
            if (i + 1 >= argc) return false;
            char* end = nullptr;
            const long long v = std::strtoll(argv[++i], &end, 10);
            if (*end || v < 0) return false;
            out = static_cast<std::remove_reference_t<decltype(out)>>(v);
            return true;
        };
        bool ok = true;
        if (a == "--kills")
            ok = number(o.kills) && o.kills > 0;
        else if (a == "--seed")
            ok = number(o.seed);
        else if (a == "--lines")
            ok = number(o.lines) && o.lines > 0;
        else if (a == "--min-ms")
            ok = number(o.min_ms);
        else if (a == "--max-ms")
            ok = number(o.max_ms);
        else if (a == "--game" && i + 1 < argc)
            o.game = argv[++i];
        else if (a == "--data-dir" && i + 1 < argc)
            o.data_dir = argv[++i];
        else if (a == "--keep")
            o.keep = true;
        else
            ok = false;
        if (!ok) {
            std::fprintf(
                stderr,
                "usage: killtest [--kills N] [--seed S] [--lines L] [--min-ms A] [--max-ms B] "
                "[--game PROGRAM] [--data-dir DIR] [--keep]\n");
            return false;
        }
    }
    if (o.max_ms < o.min_ms) std::swap(o.min_ms, o.max_ms);
    if (o.game.empty()) o.game = (fs::read_symlink("/proc/self/exe").parent_path() / "parkpilot");
    return true;
}

struct Run {
    bool killed = false;          // false: the game ended by itself first
    int status = 0;               // its wait status
    std::vector<Progress> saves;  // the save lines, in order
    std::string tail;             // its last lines, for a failure report
};

// When a run is killed: `after` its `line`-th log line.
struct KillMoment {
    int line = 1;
    std::chrono::milliseconds after{0};
};

// Starts the game at level `level` and kills it at `moment` of its run.
std::optional<Run> run_game(const Options& o, int level, KillMoment moment) {
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    const std::string range = std::to_string(level) + "-";
    std::vector<std::string> args = {o.game, "--headless", "--autoplay", range,         "--cycles",
                                     "1000", "--data-dir", o.data_dir,   "--log-level", "info"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);  // the level lines
        dup2(out[1], 2);   // the log
        close(out[0]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    Run run;
    std::string pending;
    int lines = 0;
    std::optional<Clock::time_point> deadline;  // set when the moment's line has come
    auto take = [&](const char* data, ssize_t n) {
        pending.append(data, static_cast<size_t>(n));
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (auto p = parse_save_line(line)) run.saves.push_back(*p);
            run.tail += line + "\n";
            if (run.tail.size() > 4000) run.tail.erase(0, run.tail.size() - 4000);
            if (++lines == moment.line) deadline = Clock::now() + moment.after;
        }
    };
    char buf[4096];
    bool open_pipe = true;
    while (open_pipe) {
        int wait_ms = -1;  // until the moment's line comes, however long the game takes
        if (deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0) break;
            wait_ms = static_cast<int>(left.count());
        }
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, wait_ms) <= 0) continue;
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0)
            open_pipe = false;
        else
            take(buf, n);
    }
    run.killed = kill(child, SIGKILL) == 0;
    // Lines written before the kill are still in the pipe: a save they report returned.
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) take(buf, n);
    close(out[0]);
    waitpid(child, &run.status, 0);
    if (run.killed) run.killed = WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL;
    return run;
}

// SQLite's full integrity check of the store file: "" when it passes, else what it says.
std::string integrity_problem(const std::string& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const std::string e = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        return e;
    }
    std::string result;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK) {
        result = sqlite3_errmsg(db);
    } else {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (text && std::strcmp(text, "ok") != 0) result += std::string(text) + "; ";
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

// Opens the store as the game does; "" and `out` filled when it opens cleanly.
std::string read_store(const std::string& folder, Progress& out) {
    std::vector<std::string> errors;
    const int sink = engine::add_log_sink([&](engine::LogLevel level, std::string_view m) {
        if (level >= engine::LogLevel::Warning) errors.emplace_back(m);
    });
    fw::SettingStore store;
    const bool opened = store.open(folder);
    engine::remove_log_sink(sink);
    if (!opened || store.last_open_result() != fw::SettingStore::OpenResult::Opened) {
        std::string e = "the store did not open cleanly:";
        for (const std::string& line : errors) e += " " + line;
        return e;
    }
    if (!errors.empty()) return "opening the store logged: " + errors.front();
    out.level = store.get_int("UserData.GAME_LEVEL", 1);
    out.money = store.get_int("UserData.MONEY", 0);
    const std::string stars = store.get_string("COMPLETE_LEVELS", "{}");
    if (!parse_stars(stars, out.stars)) return "COMPLETE_LEVELS does not read: " + stars;
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse_args(argc, argv, o)) return 2;
    if (access(o.game.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "killtest: cannot run the game '%s'\n", o.game.c_str());
        return 2;
    }
    std::error_code ec;
    fs::remove_all(o.data_dir, ec);
    fs::create_directories(o.data_dir, ec);
    // The log of the store opened here goes only to the sink above, not to the screen.
    engine::set_log_threshold(engine::LogLevel::Warning);
    std::printf(
        "killtest: %d kills of '%s' in '%s', %d..%d ms after one of the first %d lines, "
        "seed %llu\n",
        o.kills, o.game.c_str(), o.data_dir.c_str(), o.min_ms, o.max_ms, o.lines,
        static_cast<unsigned long long>(o.seed));
    std::fflush(stdout);

    std::mt19937_64 random(o.seed);
    std::uniform_int_distribution<int> line(1, o.lines);
    std::uniform_int_distribution<int> delay(o.min_ms, o.max_ms);
    const std::string db = (fs::path(o.data_dir) / fw::SettingStore::kFileName).string();
    Progress expected;  // the most any finished save (or an earlier check) showed
    bool any_save = false;
    int kills = 0, ended = 0, saves = 0;
    const Clock::time_point start = Clock::now();
    for (int k = 0; k < o.kills; ++k) {
        KillMoment moment;
        moment.line = line(random);
        moment.after = std::chrono::milliseconds(delay(random));
        const std::optional<Run> run = run_game(o, expected.level, moment);
        if (!run) {
            std::fprintf(stderr, "killtest: cannot start '%s'\n", o.game.c_str());
            return 2;
        }
        if (run->killed) {
            ++kills;
        } else {
            ++ended;
            if (!WIFEXITED(run->status) || WEXITSTATUS(run->status) != 0) {
                std::fprintf(stderr,
                             "killtest: run %d: the game failed on its own (status %d):\n%s", k + 1,
                             run->status, run->tail.c_str());
                return 1;
            }
        }
        for (const Progress& p : run->saves) expected.raise_to(p);
        saves += static_cast<int>(run->saves.size());
        any_save = any_save || !run->saves.empty();

        auto fail = [&](const std::string& why) {
            std::fprintf(stderr,
                         "killtest: run %d (killed %lld ms after line %d): %s\nfolder kept: %s\n"
                         "the game's last lines:\n%s",
                         k + 1, static_cast<long long>(moment.after.count()), moment.line,
                         why.c_str(), o.data_dir.c_str(), run->tail.c_str());
            return 1;
        };
        if (!fs::exists(db)) {
            if (any_save) return fail("the store file is gone after a save returned");
            continue;  // killed before the store was made
        }
        if (const std::string p = integrity_problem(db); !p.empty())
            return fail("integrity check: " + p);
        Progress stored;
        if (const std::string p = read_store(o.data_dir, stored); !p.empty()) return fail(p);
        if (const std::string back = Progress::went_back(expected, stored); !back.empty())
            return fail("a finished save was lost:" + back);
        expected.raise_to(stored);  // the next run goes on from what the store holds
        if ((k + 1) % 100 == 0) {
            std::printf("killtest: %d runs, GAME_LEVEL %d, MONEY %d\n", k + 1, expected.level,
                        expected.money);
            std::fflush(stdout);
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf(
        "killtest: passed: %d runs (%d killed, %d ended by themselves), %d saves reported, "
        "GAME_LEVEL %d, MONEY %d, %zu levels with stars, %.0f s\n",
        o.kills, kills, ended, saves, expected.level, expected.money, expected.stars.size(),
        seconds);
    if (!o.keep) fs::remove_all(o.data_dir, ec);
    return 0;
}
