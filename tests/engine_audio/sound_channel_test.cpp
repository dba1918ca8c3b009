// The channel rules both audio devices follow, one table run in seconds (the headless
// device's unit) and in frames (the mixer's): a clip ten units long on channel 0.
#include "engine/audio/sound_channel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using engine::SoundChannels;

// Every offset, step and fade in the table is a whole number of these units, so the cast to
// int64_t loses nothing and both unit types must land on the same positions.
constexpr double kLength = 10;

enum class Op { Start, StartLoop, Advance, Stop, Pause, Resume, PauseAll, ResumeAll, Volume };

// One call on channel 0. Operands left out are 0, so {Op::Start} begins at offset 0 with no
// fade-in and {Op::Stop} has no fade.
struct Do {
    Op op;
    double a = 0;  // Start: the offset; Advance: the step; Stop: the fade; Volume: the gain
    double b = 0;  // Start: the fade-in
};

// The steps run in order on fresh channels, and the other fields are the state expected after the
// last one. A label starting with "and" continues the rule above it but inherits no state from
// that row.
struct Case {
    const char* rule;
    std::vector<Do> steps;
    bool playing;
    bool paused;
    // The volume scaled by the fade: at volume 0.5, one unit into a two-unit fade-in, 0.5 * 1/2 =
    // 0.25. A stopped channel reads 0.
    float gain;
    double position;  // checked while playing
};

// Positions and fades can be worked out by hand. The loop starting at 2 and advanced by 11 reaches
// 13, 3 past the end, and so wraps to 2 + 3 = 5. A fade-out of 4 has a quarter left after 3 units,
// hence 0.25. With 2 units of that fade left, a second stop of 100 changes nothing and the channel
// still ends 2 units later; with 3 left, a stop of 1 wins.
const Case kCases[] = {
    {"a one-shot plays to its last unit", {{Op::Start}, {Op::Advance, 9}}, true, false, 1, 9},
    {"and ends at the clip's end", {{Op::Start}, {Op::Advance, 10}}, false, false, 0, 0},
    {"a loop wraps to its start offset",
     {{Op::StartLoop, 2}, {Op::Advance, 11}},
     true,
     false,
     1,
     5},
    {"an offset just inside the clip starts", {{Op::Start, 9}}, true, false, 1, 9},
    {"an offset at the clip's end is refused", {{Op::Start, 10}}, false, false, 0, 0},
    {"a negative offset starts at 0", {{Op::Start, -3}}, true, false, 1, 0},
    {"a fade-in ramps the gain", {{Op::Start, 0, 4}, {Op::Advance, 1}}, true, false, 0.25f, 1},
    {"and reaches the volume", {{Op::Start, 0, 4}, {Op::Advance, 5}}, true, false, 1, 5},
    {"the volume holds through a fade-in",
     {{Op::Start, 0, 2}, {Op::Volume, 0.5}, {Op::Advance, 1}},
     true,
     false,
     0.25f,
     1},
    {"volumes are clamped to 1", {{Op::Start}, {Op::Volume, 7}}, true, false, 1, 0},
    {"and to 0", {{Op::Start}, {Op::Volume, -1}}, true, false, 0, 0},
    {"a fade-out plays until its last unit",
     {{Op::StartLoop}, {Op::Stop, 4}, {Op::Advance, 3}},
     true,
     false,
     0.25f,
     3},
    {"and then stops", {{Op::StartLoop}, {Op::Stop, 4}, {Op::Advance, 4}}, false, false, 0, 0},
    {"a longer second fade-out never lengthens the first",
     {{Op::StartLoop}, {Op::Stop, 4}, {Op::Advance, 2}, {Op::Stop, 100}, {Op::Advance, 2}},
     false,
     false,
     0,
     0},
    {"a shorter one takes over",
     {{Op::StartLoop}, {Op::Stop, 4}, {Op::Advance, 1}, {Op::Stop, 1}, {Op::Advance, 1}},
     false,
     false,
     0,
     0},
    {"a stop without a fade is at once", {{Op::StartLoop}, {Op::Stop}}, false, false, 0, 0},
    {"a paused channel holds its place",
     {{Op::Start}, {Op::Advance, 2}, {Op::Pause}, {Op::Advance, 20}},
     true,
     true,
     1,
     2},
    {"and goes on from it",
     {{Op::Start}, {Op::Advance, 2}, {Op::Pause}, {Op::Resume}, {Op::Advance, 3}},
     true,
     false,
     1,
     5},
    {"a paused channel stops at once, fade or not",
     {{Op::StartLoop}, {Op::Pause}, {Op::Stop, 4}},
     false,
     false,
     0,
     0},
    {"a silent channel cannot be paused", {{Op::Pause}}, false, false, 0, 0},
    {"pausing everything pauses what plays", {{Op::Start}, {Op::PauseAll}}, true, true, 1, 0},
    {"a sound started meanwhile begins paused",
     {{Op::PauseAll}, {Op::Start}, {Op::Advance, 3}},
     true,
     true,
     1,
     0},
    {"and one channel cannot leave that pause",
     {{Op::PauseAll}, {Op::Start}, {Op::Resume}},
     true,
     true,
     1,
     0},
    {"resuming everything resumes it",
     {{Op::PauseAll}, {Op::Start}, {Op::ResumeAll}, {Op::Advance, 3}},
     true,
     false,
     1,
     3},
};

// Empty because a typed suite needs a class template to instantiate; the unit type reaches each
// test body as TypeParam.
template <class Count>
class SoundChannelRules : public ::testing::Test {};

using Units = ::testing::Types<double, int64_t>;
TYPED_TEST_SUITE(SoundChannelRules, Units);

TYPED_TEST(SoundChannelRules, EveryRuleInThisUnit) {
    using Count = TypeParam;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.rule);
        // Built anew for each row, so a pause_all in one row cannot leave the next one paused. The
        // second channel is never started and shows whether a call for channel 0 spills over.
        SoundChannels<Count> channels(2);
        const auto length = static_cast<Count>(kLength);
        for (const Do& d : c.steps) {
            // Converted for every op, though Volume must not use the result: a gain of 0.5 would
            // become 0 as int64_t, so that case reads d.a itself.
            const auto a = static_cast<Count>(d.a), b = static_cast<Count>(d.b);
            switch (d.op) {
                case Op::Start:
                case Op::StartLoop:
                    // The result is not checked here; a refused start shows up below as a channel
                    // that is not playing. The volume is 1 until a Volume step changes it.
                    channels.start(0, length, d.op == Op::StartLoop, 1, a, b);
                    break;
                case Op::Advance:
                    channels.advance(0, a, length);
                    break;
                case Op::Stop:
                    channels.stop(0, a);
                    break;
                case Op::Pause:
                    channels.pause(0);
                    break;
                case Op::Resume:
                    channels.resume(0);
                    break;
                case Op::PauseAll:
                    channels.pause_all();
                    break;
                case Op::ResumeAll:
                    channels.resume_all();
                    break;
                case Op::Volume:
                    channels.set_volume(0, static_cast<float>(d.a));
                    break;
            }
        }
        EXPECT_EQ(channels.is_playing(0), c.playing);
        // Stopping has to clear the flag too: the row that stops a paused channel expects false
        // here.
        EXPECT_EQ(channels[0].paused, c.paused);
        // Gains come from a division by the fade length and get a tolerance, while positions are
        // whole units and are compared exactly.
        EXPECT_NEAR(channels[0].gain(), c.gain, 1e-6);
        // Rows that end in silence carry a 0 for position only as filler.
        if (c.playing) {
            EXPECT_EQ(channels[0].position, static_cast<Count>(c.position));
        }
        EXPECT_FALSE(channels.is_playing(1)) << "another channel is left alone";
    }
}

// With one channel, index 0 is the only valid one, so -1 and 1 test both edges. The calls without
// a result only have to return without touching anything out of range.
TYPED_TEST(SoundChannelRules, ChannelsThatDoNotExistAreIgnored) {
    SoundChannels<TypeParam> channels(1);
    const auto length = static_cast<TypeParam>(kLength);
    EXPECT_FALSE(channels.start(-1, length, false, 1, 0, 0));
    EXPECT_FALSE(channels.start(1, length, false, 1, 0, 0));
    channels.stop(1, 1);
    channels.set_volume(-2, 0.5f);
    channels.pause(7);
    channels.resume(7);
    EXPECT_FALSE(channels.advance(3, 1, length));
    EXPECT_FALSE(channels.is_playing(1));
    // A negative count gives an empty set of channels instead of being turned into a huge size.
    EXPECT_EQ(SoundChannels<TypeParam>(-4).size(), 0);
}

}  // namespace
