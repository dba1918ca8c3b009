/*
 * Maps normalised time to progress through one closed formula per curve, with helpers for the
 * piecewise ones. The functions keep no state, so a tween can be evaluated at any time in any
 * order, also backwards.
 */
#include "tween/ease.h"

#include <algorithm>
#include <cmath>

namespace tween {
namespace {

constexpr float kPi = 3.14159265358979f;

// Four parabolas of equal steepness, each shifted to its own low point: 0, 0.75, 0.9375 and
// 0.984375. They meet at 1, so the value touches the end at t = 1/2.75, 2/2.75, 2.5/2.75 and
// finally at 1.
float out_bounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

float in_out_quad(float t) {
    return t < 0.5f ? 2 * t * t : 1 - (-2 * t + 2) * (-2 * t + 2) / 2;
}

// `flashes` in-out strokes of equal length, alternating towards the end and back: an odd
// count ends at the end value, an even one at the start.
float in_out_flash(float t, float overshoot) {
    // With 2 flashes and t = 0.625, scaled is 1.25, so step is 1 and local is in_out_quad(0.25) =
    // 0.125; the odd step runs back and returns 0.875.
    const int flashes = std::max(1, static_cast<int>(overshoot));
    if (t >= 1) return (flashes % 2 == 1) ? 1.f : 0.f;
    const float scaled = t * flashes;
    const int step = std::min(flashes - 1, static_cast<int>(scaled));
    const float local = in_out_quad(scaled - step);
    return (step % 2 == 0) ? local : 1 - local;
}

}  // namespace

float evaluate(Ease ease, float t, float overshoot, float period) {
    t = std::clamp(t, 0.f, 1.f);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            return in_out_quad(t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            const float u = 1 - t;
            return 1 - u * u * u;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4 * t * t * t;
            const float u = -2 * t + 2;
            return 1 - u * u * u / 2;
        }
        case Ease::InOutFlash:
            return in_out_flash(t, overshoot);
        case Ease::InBack:
            return (overshoot + 1) * t * t * t - overshoot * t * t;
        case Ease::OutBack: {
            const float u = t - 1;
            return 1 + (overshoot + 1) * u * u * u + overshoot * u * u;
        }
        case Ease::OutElastic: {
            // The ends are returned exactly because the wave has not died out at 1: with a period
            // of 0.3 the formula gives about 1.0005 there.
            if (t <= 0) return 0;
            if (t >= 1) return 1;
            const float p = period > 0 ? period : 0.3f;
            return std::pow(2.f, -10 * t) * std::sin((t - p / 4) * (2 * kPi) / p) + 1;
        }
        case Ease::OutBounce:
            return out_bounce(t);
    }
    // Reached only by a value outside the enumerators, which then runs linearly.
    return t;
}

}  // namespace tween
