// Routines on the three kinds of wait, and stopping them from anywhere.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/world.h"

using namespace engine;

namespace {

// Notes the game time at which it is resumed, so the list stays empty for as long as the wait
// lasts.
Routine waits_game(std::vector<double>& at, World& w) {
    co_await wait_seconds(0.5);
    at.push_back(w.time().time);
}

Routine waits_real(std::vector<double>& at, World& w) {
    co_await wait_real_seconds(0.5);
    at.push_back(w.time().unscaled_time);
}

// Counts before it waits, so n is 1 as soon as the routine is started and grows by one with each
// frame after that.
Routine counts_frames(int& n) {
    for (;;) {
        ++n;
        co_await next_frame();
    }
}

Routine stops_itself(Routines& r, const void* owner, int& steps) {
    ++steps;
    co_await next_frame();
    ++steps;
    r.stop_all(owner);  // stops this very routine while it runs
    co_await next_frame();
    ++steps;  // never reached
}

Routine end_of_frame_marker(std::vector<std::string>& log) {
    co_await end_of_frame();
    log.push_back("end-of-frame");
}

// Advances the world by whole frames of 1/60 second, so 60 frames make one second of unscaled
// time.
void run(World& w, int frames) {
    for (int i = 0; i < frames; ++i) w.frame(1.0 / 60);
}

}  // namespace

TEST(Routines, GameTimeWaitsFreezeUnderPauseRealTimeOnesDoNot) {
    World w;
    std::vector<double> game_at, real_at;
    // Only the address of this variable matters: it names the owner of both routines, and its
    // value is not used.
    int owner = 0;
    w.routines().start(&owner, waits_game(game_at, w));
    w.routines().start(&owner, waits_real(real_at, w));
    w.time().time_scale = 0;
    // One real second passes, twice the real wait, while game time stands still at a scale of 0.
    run(w, 60);
    EXPECT_TRUE(game_at.empty());
    ASSERT_EQ(real_at.size(), 1u);
    // A wait ends in the first frame at or after its time, so it may be up to one frame late. The
    // tiny extra allows for rounding in the summed frame times.
    EXPECT_NEAR(real_at[0], 0.5, 1.0 / 60 + 1e-9);
    w.time().time_scale = 1;
    // 30 frames make 0.5 seconds exactly on paper. The 31st covers a sum that rounding leaves just
    // below it.
    run(w, 31);
    ASSERT_EQ(game_at.size(), 1u);
    EXPECT_NEAR(game_at[0], 0.5, 1.0 / 60 + 1e-9);
}

TEST(Routines, StopByOwnerAndByIdAndFromInside) {
    World w;
    int a = 0, b = 0, frames_a = 0, frames_b = 0, steps = 0;
    w.routines().start(&a, counts_frames(frames_a));
    const auto id_b = w.routines().start(&b, counts_frames(frames_b));
    w.routines().start(&steps, stops_itself(w.routines(), &steps, steps));
    EXPECT_EQ(frames_a, 1);  // ran at once up to the first wait
    run(w, 3);
    w.routines().stop_all(&a);
    w.routines().stop(id_b);
    EXPECT_FALSE(w.routines().running(id_b));
    run(w, 3);
    // One count at the start and one in each of the first three frames make 4. The three frames
    // after the stop add nothing.
    EXPECT_EQ(frames_a, 4);
    EXPECT_EQ(frames_b, 4);
    // The first step is taken at the start and the second in the first frame, where the routine
    // stops itself.
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(w.routines().count(), 0u);
}

TEST(Routines, EndOfFrameRunsAfterRenderSystems) {
    World w;
    std::vector<std::string> log;
    w.add_system(Phase::Render, [&] { log.push_back("render"); });
    int owner = 0;
    w.routines().start(&owner, end_of_frame_marker(log));
    w.frame(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"render", "end-of-frame"}));
}

TEST(Routines, DestroyingTheOwnerComponentStopsItsRoutines) {
    struct Blinker : Component {
        int ticks = 0;
        // The component passes itself as the owner, which ties the routine to its lifetime: no
        // code here stops it by hand.
        void on_start() override { world().routines().start(this, counts_frames(ticks)); }
    };
    World w;
    Node& n = w.create_node("N");
    auto& b = n.add_component<Blinker>();
    run(w, 3);
    // Copied now because the frames after destroy free the component, and b may not be read after
    // that.
    const int before = b.ticks;
    n.destroy();
    run(w, 3);
    EXPECT_EQ(w.routines().count(), 0u);
    EXPECT_GT(before, 0);
}

TEST(Input, ScriptedPointerAndKeysReachTheFrame) {
    World w;
    ScriptedInput script;
    script.tap(2, {100, 200});
    script.at(3, InputEvent::key_down(Key::Escape));
    script.at(4, InputEvent::key_up(Key::Escape));
    script.at(5, InputEvent::set_axis("Steer.Horizontal", 3.0f));
    w.input().add_source(&script);

    struct Probe {
        bool down = false, up = false, back = false;
        int back_frames = 0;
        Vec2 pos{};
    } p;
    w.add_system(Phase::Input, [&] {
        // Gathered over all frames with |=, since a press and its release show in different frames
        // and neither lasts until the checks at the end.
        p.down |= w.input().pointer_down();
        p.up |= w.input().pointer_up();
        // Escape counts as the back button. Counting frames rather than setting a flag shows
        // whether the press is reported again while the key stays down.
        if (w.input().back_pressed()) ++p.back_frames;
        if (w.input().pointer_down()) p.pos = w.input().pointer_position();
    });
    run(w, 8);
    EXPECT_TRUE(p.down);
    EXPECT_TRUE(p.up);
    EXPECT_EQ(p.back_frames, 1);  // the edge, not the held key
    EXPECT_EQ(p.pos, Vec2(100, 200));
    EXPECT_FLOAT_EQ(w.input().axis("Steer.Horizontal"), 1.0f);  // clamped
    EXPECT_FALSE(w.input().pointer_held());
}
