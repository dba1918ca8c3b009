/*
 * Checks the easing curves as plain functions of time, without a world or a running tween. One
 * table names the curves and flags those that may leave 0..1; the first two tests loop over it for
 * end points, clamping, range and direction. The others pin what the loops leave open: how far the
 * overshoots reach, values midway, and the count InOutFlash takes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tween/ease.h"

namespace {

using tween::Ease;
using tween::evaluate;

struct EaseCase {
    const char* name;
    Ease ease;
    bool overshoots;  // leaves 0..1 on the way (back, elastic)
};

// A curve missing here escapes both loops. InOutFlash runs in them with its default count, which
// must therefore end at 1 without turning back.
const EaseCase kEases[] = {
    {"Linear", Ease::Linear, false},         {"InQuad", Ease::InQuad, false},
    {"OutQuad", Ease::OutQuad, false},       {"InOutQuad", Ease::InOutQuad, false},
    {"InCubic", Ease::InCubic, false},       {"OutCubic", Ease::OutCubic, false},
    {"InOutCubic", Ease::InOutCubic, false}, {"InOutFlash", Ease::InOutFlash, false},
    {"InBack", Ease::InBack, true},          {"OutBack", Ease::OutBack, true},
    {"OutElastic", Ease::OutElastic, true},  {"OutBounce", Ease::OutBounce, false},
};

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneAndClampsTime) {
    for (const auto& c : kEases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(evaluate(c.ease, 0), 0.f, 1e-6f);
        EXPECT_NEAR(evaluate(c.ease, 1), 1.f, 1e-6f);
        EXPECT_NEAR(evaluate(c.ease, -0.5f), 0.f, 1e-6f);
        EXPECT_NEAR(evaluate(c.ease, 1.5f), 1.f, 1e-6f);
    }
}

TEST(Ease, CurvesWithoutOvershootStayInRangeAndNeverGoBack) {
    for (const auto& c : kEases) {
        if (c.overshoots) continue;
        SCOPED_TRACE(c.name);
        float last = 0;
        for (int i = 0; i <= 1000; ++i) {
            const float v = evaluate(c.ease, i / 1000.f);
            EXPECT_GE(v, 0.f);
            EXPECT_LE(v, 1.f);
            // The bounce falls back between its peaks, so only its range is checked; the others
            // may slip by 1e-6 of rounding.
            if (c.ease != Ease::OutBounce) {
                EXPECT_GE(v, last - 1e-6f) << i;
            }
            last = v;
        }
    }
}

TEST(Ease, OvershootingCurvesLeaveTheRange) {
    float lowest_in_back = 0, highest_out_back = 0, highest_elastic = 0;
    for (int i = 0; i <= 1000; ++i) {
        const float t = i / 1000.f;
        lowest_in_back = std::min(lowest_in_back, evaluate(Ease::InBack, t));
        highest_out_back = std::max(highest_out_back, evaluate(Ease::OutBack, t));
        highest_elastic = std::max(highest_elastic, evaluate(Ease::OutElastic, t));
    }
    // With the default overshoot the back curves pass their ends by about 10 %.
    EXPECT_NEAR(lowest_in_back, -0.1f, 0.01f);
    EXPECT_NEAR(highest_out_back, 1.1f, 0.01f);
    EXPECT_GT(highest_elastic, 1.2f);
}

TEST(Ease, KnownMidValues) {
    struct Point {
        Ease ease;
        float t, expected;
    };
    // Out curves mirror the In ones: OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75. InOutQuad at 0.25 is
    // half of InQuad at 0.5, so 0.125.
    const Point points[] = {
        {Ease::Linear, 0.3f, 0.3f},        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},      {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},  {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},    {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InOutFlash, 0.5f, 0.5f},    {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f}, {Ease::OutBounce, 0.5f, 0.765625f},
    };
    for (const auto& p : points)
        EXPECT_NEAR(evaluate(p.ease, p.t), p.expected, 1e-5f) << static_cast<int>(p.ease);
}

TEST(Ease, FlashCountDecidesWhereItEnds) {
    // Three flashes: end, start, end; each a third of the time.
    EXPECT_NEAR(evaluate(Ease::InOutFlash, 1 / 3.f, 3), 1.f, 1e-4f);
    // The inner points get a wider tolerance than the end because a third is rounded and may land
    // just beside the turn.
    EXPECT_NEAR(evaluate(Ease::InOutFlash, 2 / 3.f, 3), 0.f, 1e-4f);
    EXPECT_NEAR(evaluate(Ease::InOutFlash, 1.f, 3), 1.f, 1e-6f);
    // An even count ends where it started.
    EXPECT_NEAR(evaluate(Ease::InOutFlash, 0.5f, 2), 1.f, 1e-4f);
    EXPECT_NEAR(evaluate(Ease::InOutFlash, 1.f, 2), 0.f, 1e-6f);
}

}  // namespace
