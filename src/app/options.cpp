/*
 * Turns the command line into a filled `Options` or a single error text. `parse_options` walks the
 * arguments once, splitting off an inline value and passing it through the small parsers, which
 * accept a text only when the whole of it fits. Rules that involve two options wait until the walk
 * is over, so the order of the options does not matter for them. The first error ends the walk,
 * and the caller has to look at `ok()` before using the options.
 */
#include "app/options.h"

#include <charconv>

namespace app {

namespace {

// Accepts plain decimal digits only. `from_chars` stops at the first character it cannot use, so
// comparing `end` with the end of the text is what refuses "12x"; a number too large for 64 bits
// comes back as an error in `ec`. `out` may already hold 12 after "12x" was refused, so callers
// use it only on true.
bool parse_count(const std::string& text, uint64_t& out) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

// "WIDTHxHEIGHT", each 16..16384 pixels.
bool parse_size(const std::string& text, int& width, int& height) {
    // Splits at the first lowercase x: "450x800" gives 450 and 800, while "450x800x2" leaves
    // "800x2" for the height and is refused. The limits are checked on the 64-bit values, before
    // the casts to int, and the caller's width and height change only when both sides pass.
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    uint64_t w = 0, h = 0;
    if (!parse_count(text.substr(0, x), w) || !parse_count(text.substr(x + 1), h)) return false;
    if (w < 16 || h < 16 || w > 16384 || h > 16384) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// "N", "FIRST-LAST" or "FIRST-" (to the last level), level ids from 1, FIRST <= LAST.
bool parse_range(const std::string& text, AutoplayRange& range) {
    const size_t dash = text.find('-');
    uint64_t a = 0, b = 0;
    // A single number is a range of one level: "7" gives 7 to 7.
    if (dash == std::string::npos) {
        if (!parse_count(text, a) || a == 0 || a > 100000) return false;
        range = {static_cast<int>(a), static_cast<int>(a)};
        return true;
    }
    // An open end is stored as last = 0, so "5-" becomes 5 to 0. That 0 cannot be typed: "5-0"
    // goes to the check below and fails because the last level is below the first.
    if (dash + 1 == text.size()) {
        if (!parse_count(text.substr(0, dash), a) || a == 0 || a > 100000) return false;
        range = {static_cast<int>(a), 0};
        return true;
    }
    if (!parse_count(text.substr(0, dash), a) || !parse_count(text.substr(dash + 1), b))
        return false;
    // With `a` at most `b`, the upper limit on `b` bounds both numbers, so the casts to int cannot
    // overflow. "3-7" passes, "7-3" and "0-4" do not.
    if (a == 0 || b < a || b > 100000) return false;
    range = {static_cast<int>(a), static_cast<int>(b)};
    return true;
}

}  // namespace

ParsedOptions parse_options(const std::vector<std::string>& args) {
    ParsedOptions r;
    Options& o = r.options;
    bool headless = false, offscreen = false;
    // Kept aside until the walk is over: `--cycles` may stand before `--autoplay`, whose branch
    // stores a fresh range and would reset the count to 1.
    std::optional<int> cycles;
    for (size_t i = 0; i < args.size() && r.ok(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inline_value;
        // Only names with two dashes are split, and only at the first "=", so a value may itself
        // contain "=". "--frames=120" becomes the name "--frames" and the value "120".
        if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inline_value = name.substr(eq + 1);
            name.resize(eq);
        }
        // The option's value: after "=" or the next argument.
        auto value = [&](std::string& out) {
            if (inline_value) {
                out = *inline_value;
            } else if (i + 1 < args.size()) {
                // Moving `i` on keeps the loop from reading the value again as an option. The next
                // argument is taken as it stands, even when it starts with a dash.
                out = args[++i];
            } else {
                r.error = "option " + name + " needs a value";
                return false;
            }
            // An empty value, as in "--size=", counts as a missing one, so the branches that store
            // a text never store "".
            if (out.empty()) r.error = "option " + name + " needs a value";
            return r.ok();
        };
        auto no_value = [&] {
            if (inline_value) r.error = "option " + name + " takes no value";
            return r.ok();
        };

        std::string v;
        if (name == "--help" || name == "-h") {
            if (no_value()) o.help = true;
        } else if (name == "--headless") {
            if (no_value()) headless = true;
        } else if (name == "--offscreen") {
            if (no_value()) offscreen = true;
        } else if (name == "--fullscreen") {
            if (no_value()) o.fullscreen = true;
        } else if (name == "--frames") {
            uint64_t n = 0;
            // The error is already set when `value` returns false; the break leaves the argument
            // loop, not just this branch.
            if (!value(v)) break;
            if (!parse_count(v, n) || n == 0)
                r.error = "--frames needs a whole number of frames above 0, not '" + v + "'";
            else
                o.frames = n;
        } else if (name == "--size") {
            if (value(v) && !parse_size(v, o.width, o.height))
                r.error = "--size needs WIDTHxHEIGHT in pixels (16 to 16384), not '" + v + "'";
        } else if (name == "--screenshot") {
            if (value(v)) o.screenshot = v;
        } else if (name == "--data-dir") {
            if (value(v)) o.data_dir = v;
        } else if (name == "--assets") {
            if (value(v)) o.assets_dir = v;
        } else if (name == "--update-url") {
            if (!value(v)) break;
            if (!is_update_url(v))
                r.error = "--update-url needs an http:// or https:// address, not '" + v + "'";
            else
                o.update_url = v;
        } else if (name == "--autoplay") {
            // The range is optional: taken when the next argument is not an option.
            AutoplayRange range;
            if (inline_value) {
                if (!parse_range(*inline_value, range))
                    r.error = "--autoplay needs FIRST-LAST level ids (like 1-24), not '" +
                              *inline_value + "'";
            } else if (i + 1 < args.size() && args[i + 1].rfind("-", 0) != 0) {
                if (!parse_range(args[++i], range))
                    r.error =
                        "--autoplay needs FIRST-LAST level ids (like 1-24), not '" + args[i] + "'";
            }
            o.autoplay = range;
        } else if (name == "--cycles") {
            uint64_t n = 0;
            if (!value(v)) break;
            if (!parse_count(v, n) || n == 0 || n > 1000000)
                r.error =
                    "--cycles needs a whole number of runs from 1 to 1000000, not '" + v + "'";
            else
                cycles = static_cast<int>(n);
        } else if (name == "--car") {
            uint64_t id = 0;
            if (!value(v)) break;
            if (!parse_count(v, id) || id == 0 || id > 1000000)
                r.error = "--car needs a car id of the car table (a whole number above 0), not '" +
                          v + "'";
            else
                o.car = static_cast<int>(id);
        } else if (name == "--screens") {
            if (value(v)) o.screens_dir = v;
        } else if (name == "--log-level") {
            if (value(v) && !engine::parse_log_level(v, o.log_level))
                r.error = "--log-level must be debug, info, warning or error, not '" + v + "'";
        } else if (name.rfind("-", 0) == 0) {
            r.error = "unknown option " + name;
        } else {
            r.error = "unexpected argument '" + name + "'";
        }
    }
    if (!r.ok()) return r;
    // The chain reports one conflict, the first that applies. These checks also run when `--help`
    // was given.
    if (headless && offscreen)
        r.error = "--headless and --offscreen cannot be used together";
    else if (headless && !o.screenshot.empty())
        r.error = "--screenshot needs rendering: use --offscreen or a window, not --headless";
    else if (headless && o.fullscreen)
        r.error = "--fullscreen needs a window";
    else if (headless && !o.screens_dir.empty())
        r.error = "--screens needs rendering: use --offscreen or a window, not --headless";
    // Pictures need a run, so `--screens` alone plays level 1. This has to come before the next
    // two checks: with it, "--screens DIR --cycles 3" is valid and plays level 1 three times.
    if (!o.screens_dir.empty() && !o.autoplay) o.autoplay = AutoplayRange{1, 1};
    if (r.ok() && o.car != 0 && !o.autoplay) r.error = "--car needs --autoplay";
    if (r.ok() && cycles) {
        if (!o.autoplay)
            r.error = "--cycles needs --autoplay";
        else
            o.autoplay->cycles = *cycles;
    }
    o.display = headless    ? DisplayMode::Headless
                : offscreen ? DisplayMode::Offscreen
                            : DisplayMode::Window;
    return r;
}

bool is_update_url(const std::string& text) {
    // `rfind` from position 0 can match only at the very start, which makes it a prefix test. It
    // is case-sensitive, and what follows the scheme is not examined.
    for (const char* scheme : {"http://", "https://"})
        if (text.rfind(scheme, 0) == 0 && text.size() > std::string(scheme).size()) return true;
    return false;
}

// The limits and defaults in this text are written out by hand, so a change to `Options` or to a
// check in `parse_options` has to be repeated here.
std::string usage_text(const std::string& program) {
    return "Usage: " + program +
           " [options]\n"
           "ParkPilot, a casual 3D parking game.\n"
           "\n"
           "  --headless          no window, GPU or sound; a virtual clock of 1/60 s a frame\n"
           "  --offscreen         real rendering without a display (SDL offscreen driver);\n"
           "                      virtual clock\n"
           "  --frames N          quit cleanly after N frames\n"
           "  --screenshot FILE   save the last frame as PNG (with --offscreen or a window)\n"
           "  --data-dir DIR      the player's data folder (default: the per-user folder)\n"
           "  --assets DIR        the content root (default: the built assets)\n"
           "  --log-level LEVEL   debug, info, warning or error (default: info)\n"
           "  --update-url URL    the update server (http or https; default: $PP_UPDATE_URL,\n"
           "                      else none: the packaged resources, no request)\n"
           "  --autoplay [A-B]    play levels A to B (default: all; A- from A to the last)\n"
           "                      through the menus with the autopilot; one line per level\n"
           "                      and the peak memory after 1, 10 and every 100 levels;\n"
           "                      exit 1 on a loss\n"
           "  --cycles N          with --autoplay: play the levels N times over (a soak run)\n"
           "  --car ID            with --autoplay: drive the car of car table row ID in every\n"
           "                      level (a test drive: the player's own cars and selected\n"
           "                      car stay as they are); an unknown id ends the run with 2\n"
           "  --screens DIR       with --autoplay: save a picture of every screen in DIR\n"
           "  --size WxH          window or offscreen frame size in pixels (default 450x800)\n"
           "  --fullscreen        full-screen window\n"
           "  --help              this text\n";
}

}  // namespace app
