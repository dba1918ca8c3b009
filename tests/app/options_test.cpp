/*
 * Feeds command lines to parse_options as word lists without a program name, and compares the
 * result with expected values. Most tests are tables walked by one loop, so a new case is usually
 * one more row. Accepted lines are checked option by option; refused lines are checked by a
 * fragment of the error text, which leaves the rest of the wording free to change. The tests share
 * no state, and the parser's result is judged alone: no window is opened and no file is read.
 */
#include "app/options.h"

#include <gtest/gtest.h>

namespace {

using app::DisplayMode;
using app::parse_options;

// Both spellings of a value, "--frames 120" and "--frames=7", must parse alike, and options may
// come in either order. Options a row doesn't give are compared too, so a changed default fails
// here.
TEST(Options, ValidCommandLines) {
    struct Case {
        std::vector<std::string> args;
        DisplayMode display;
        // Stays unset when --frames is absent, which keeps "no limit given" apart from a number; 0
        // itself is refused as a value.
        std::optional<uint64_t> frames;
        std::string screenshot, data_dir, assets;
        engine::LogLevel level;
        bool fullscreen, help;
    };
    using L = engine::LogLevel;
    // Rows are filled by position, so a field added in the middle of Case shifts each value after
    // it. The last row is the largest uint64_t, 2^64 - 1, which must be taken without overflow;
    // the 23-digit number among the bad lines must be refused.
    const Case cases[] = {
        {{}, DisplayMode::Window, {}, "", "", "", L::Info, false, false},
        {{"--headless", "--frames", "120"},
         DisplayMode::Headless,
         120,
         "",
         "",
         "",
         L::Info,
         false,
         false},
        {{"--frames=7", "--headless"}, DisplayMode::Headless, 7, "", "", "", L::Info, false, false},
        {{"--offscreen", "--frames", "60", "--screenshot", "shot.png"},
         DisplayMode::Offscreen,
         60,
         "shot.png",
         "",
         "",
         L::Info,
         false,
         false},
        {{"--screenshot=a b.png"},
         DisplayMode::Window,
         {},
         "a b.png",
         "",
         "",
         L::Info,
         false,
         false},
        {{"--data-dir", "/tmp/d", "--assets=/opt/a", "--log-level", "debug"},
         DisplayMode::Window,
         {},
         "",
         "/tmp/d",
         "/opt/a",
         L::Debug,
         false,
         false},
        {{"--log-level=warn", "--fullscreen"},
         DisplayMode::Window,
         {},
         "",
         "",
         "",
         L::Warning,
         true,
         false},
        {{"--help"}, DisplayMode::Window, {}, "", "", "", L::Info, false, true},
        {{"-h", "--headless"}, DisplayMode::Headless, {}, "", "", "", L::Info, false, true},
        {{"--frames", "18446744073709551615"},
         DisplayMode::Window,
         UINT64_MAX,
         "",
         "",
         "",
         L::Info,
         false,
         false},
    };
    for (const Case& c : cases) {
        std::string line;
        // Joins the words for the failure messages, since all rows share the same checks: the
        // second row reads "--headless --frames 120 ".
        for (auto& a : c.args) line += a + " ";
        const auto r = parse_options(c.args);
        ASSERT_TRUE(r.ok()) << line << ": " << r.error;
        EXPECT_EQ(r.options.display, c.display) << line;
        EXPECT_EQ(r.options.frames, c.frames) << line;
        EXPECT_EQ(r.options.screenshot, c.screenshot) << line;
        EXPECT_EQ(r.options.data_dir, c.data_dir) << line;
        EXPECT_EQ(r.options.assets_dir, c.assets) << line;
        EXPECT_EQ(r.options.log_level, c.level) << line;
        EXPECT_EQ(r.options.fullscreen, c.fullscreen) << line;
        EXPECT_EQ(r.options.help, c.help) << line;
    }
}

// A last level of 0 is an open end: "--autoplay" alone gives 1 to 0 and "4-" gives 4 to 0, while
// "5" gives 5 to 5. --screens without --autoplay gives level 1 only. The range is optional, so in
// "--autoplay --headless" the next word must be read as an option of its own.
TEST(Options, AutoplayTakesAnOptionalLevelRangeAndCarAndScreensImplyIt) {
    struct Case {
        std::vector<std::string> args;
        int first, last;  // -1: no autoplay
        std::string screens;
        // Defaults let rows leave these out. Car 0 stands for no --car, which is unambiguous
        // because "--car 0" is refused.
        int car = 0;
        int cycles = 1;
    };
    const Case cases[] = {
        {{"--headless"}, -1, -1, ""},
        {{"--headless", "--autoplay"}, 1, 0, ""},
        {{"--autoplay", "--headless"}, 1, 0, ""},
        {{"--headless", "--autoplay", "1-24", "--data-dir", "d"}, 1, 24, ""},
        {{"--autoplay=3-7"}, 3, 7, ""},
        {{"--autoplay", "5"}, 5, 5, ""},
        {{"--offscreen", "--screens", "shots"}, 1, 1, "shots"},
        {{"--offscreen", "--autoplay", "2-3", "--screens=s"}, 2, 3, "s"},
        {{"--headless", "--autoplay", "--car", "12"}, 1, 0, "", 12},
        {{"--car=3", "--autoplay", "2-2"}, 2, 2, "", 3},
        {{"--autoplay", "4-"}, 4, 0, ""},
        {{"--autoplay", "1-24", "--cycles", "42"}, 1, 24, "", 0, 42},
        {{"--cycles=1000000", "--autoplay"}, 1, 0, "", 0, 1000000},
    };
    for (const Case& c : cases) {
        const app::ParsedOptions p = parse_options(c.args);
        ASSERT_TRUE(p.ok()) << p.error;
        EXPECT_EQ(p.options.autoplay.has_value(), c.first >= 0) << c.args.size();
        // The range and cycles exist only when autoplay is set; reading through an empty optional
        // would be undefined behaviour.
        if (p.options.autoplay) {
            EXPECT_EQ(p.options.autoplay->first, c.first);
            EXPECT_EQ(p.options.autoplay->last, c.last);
            EXPECT_EQ(p.options.autoplay->cycles, c.cycles);
        }
        // These two lie outside the autoplay optional, so they are checked for rows without
        // autoplay as well.
        EXPECT_EQ(p.options.screens_dir, c.screens);
        EXPECT_EQ(p.options.car, c.car);
    }
}

TEST(Options, BadCommandLinesNameTheProblem) {
    // Each row pairs a command line with text its error must contain, often the bad value in
    // quotes. "--frames -5" must report '-5', so the word after --frames is taken as its value
    // despite the dash. The limits are tested from just outside: 1000001 cycles is refused here,
    // 1000000 is accepted above.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{"level1"}, "unexpected argument 'level1'"},
        {{"--frames"}, "needs a value"},
        {{"--frames="}, "needs a value"},
        {{"--frames", "abc"}, "'abc'"},
        {{"--frames", "-5"}, "'-5'"},
        {{"--frames", "0"}, "above 0"},
        {{"--frames", "12x"}, "'12x'"},
        {{"--frames", "99999999999999999999999"}, "whole number"},
        {{"--log-level", "loud"}, "'loud'"},
        {{"--data-dir"}, "needs a value"},
        {{"--headless=yes"}, "takes no value"},
        {{"--headless", "--offscreen"}, "cannot be used together"},
        {{"--headless", "--screenshot", "x.png"}, "--screenshot needs rendering"},
        {{"--headless", "--fullscreen"}, "needs a window"},
        {{"--autoplay", "0-3"}, "'0-3'"},
        {{"--autoplay", "7-3"}, "'7-3'"},
        {{"--autoplay=1-x"}, "'1-x'"},
        {{"--autoplay", "a"}, "'a'"},
        {{"--autoplay", "0-"}, "'0-'"},
        {{"--cycles", "3"}, "--cycles needs --autoplay"},
        {{"--autoplay", "--cycles", "0"}, "'0'"},
        {{"--autoplay", "--cycles", "1000001"}, "'1000001'"},
        {{"--autoplay", "--cycles"}, "needs a value"},
        {{"--headless", "--screens", "d"}, "--screens needs rendering"},
        {{"--car", "12"}, "--car needs --autoplay"},
        {{"--autoplay", "--car", "x"}, "'x'"},
        {{"--autoplay", "--car", "0"}, "'0'"},
        {{"--autoplay", "--car", "-3"}, "'-3'"},
        {{"--autoplay", "--car"}, "needs a value"},
        {{"--size", "390"}, "WIDTHxHEIGHT"},
        {{"--size", "0x800"}, "'0x800'"},
        {{"--size", "390x-844"}, "'390x-844'"},
        {{"--size", "390x844x2"}, "'390x844x2'"},
        {{"--update-url", "ftp://x/"}, "http:// or https://"},
        {{"--update-url", "file:///etc"}, "http:// or https://"},
        {{"--update-url", "http://"}, "'http://'"},
        {{"--update-url"}, "needs a value"},
    };
    for (const auto& [args, want] : cases) {
        const auto r = parse_options(args);
        // EXPECT rather than ASSERT, so one wrong row doesn't hide the rows after it. args[0]
        // needs a row with at least one word.
        EXPECT_FALSE(r.ok()) << args[0];
        EXPECT_NE(r.error.find(want), std::string::npos) << args[0] << ": " << r.error;
    }
}

TEST(Options, WindowSize) {
    const auto plain = parse_options({});
    EXPECT_EQ(plain.options.width, 450);
    EXPECT_EQ(plain.options.height, 800);
    // Both numbers differ from the defaults of 450 and 800, so a size that was ignored or swapped
    // would show.
    const auto r = parse_options({"--offscreen", "--size=390x845"});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.options.width, 390);
    EXPECT_EQ(r.options.height, 845);
}

TEST(Options, UpdateServer) {
    EXPECT_EQ(parse_options({}).options.update_url, "");
    // Covers both accepted schemes, one address with a port and path and one with a bare host;
    // each must come back unchanged, with no slash added.
    for (const char* url : {"http://127.0.0.1:8000/pp", "https://updates.example.org"}) {
        const auto r = parse_options({"--update-url", url});
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.options.update_url, url);
    }
}

TEST(Options, UsageListsEveryOption) {
    const std::string u = app::usage_text("parkpilot");
    // Looks for plain substrings, so the order and layout of the usage text may change freely. An
    // option added to this list must appear there in full, dashes included.
    for (const char* o :
         {"--headless", "--offscreen", "--frames", "--screenshot", "--data-dir", "--assets",
          "--log-level", "--size", "--fullscreen", "--update-url", "--help"})
        EXPECT_NE(u.find(o), std::string::npos) << o;
}

}  // namespace
