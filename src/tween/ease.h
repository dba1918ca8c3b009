#pragma once
// Easing curves: maps the normalised time of a tween (0 at its start, 1 at its end) to the
// normalised progress of its value. Every curve gives 0 at t = 0 and 1 at t = 1 (the flash
// curve with an even flash count ends back at 0); back and elastic curves leave 0..1 in
// between, so values overshoot their end on the way.
namespace tween {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,  // the default ease of every tween (not of sequences, see tween.h)
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InOutFlash,  // whole part of `overshoot` flashes (at least 1) towards the end value
    InBack,      // `overshoot`: how far it pulls back before moving
    OutBack,     // `overshoot`: how far it passes the end before settling
    OutElastic,  // `period`: length of one wobble in normalised time (0 means 0.3)
    OutBounce,
};

// The overshoot of the back curves, also the default flash count parameter (1 flash).
inline constexpr float kDefaultOvershoot = 1.70158f;

// Progress of `ease` at normalised time `t`; `t` outside 0..1 is clamped.
float evaluate(Ease ease, float t, float overshoot = kDefaultOvershoot, float period = 0);

}  // namespace tween
