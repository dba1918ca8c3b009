/*
 * Turns recorded positions, speeds and directions into handling figures: a turning circle, a
 * reach, a time and a slip angle. The functions keep no state, and each has its own answer for
 * input that gives no result.
 */
#include "game/level/handling_measure.h"

#include <algorithm>
#include <cmath>

namespace game::handling {

Circle FitCircle(const std::vector<engine::Vec2>& points) {
    Circle c;
    if (points.size() < 3) return c;
    // Kasa's fit about the mean: solve for the centre (u, v) relative to the mean from
    // [Suu Suv; Suv Svv] [u v] = 0.5 [Suuu + Suvv; Svvv + Svuu].
    engine::Vec2 mean{0, 0};
    for (const engine::Vec2& p : points) mean += p;
    mean /= static_cast<float>(points.size());
    double suu = 0, suv = 0, svv = 0, suuu = 0, svvv = 0, suvv = 0, svuu = 0;
    // Sums are taken in double relative to the mean, which keeps the cubes small and makes the
    // first-order terms vanish.
    for (const engine::Vec2& p : points) {
        const double u = p.x - mean.x, v = p.y - mean.y;
        suu += u * u;
        suv += u * v;
        svv += v * v;
        suuu += u * u * u;
        svvv += v * v * v;
        suvv += u * v * v;
        svuu += v * u * u;
    }
    const double det = suu * svv - suv * suv;
    // Points on a line make the determinant zero up to rounding, and the division below would blow
    // up.
    if (std::abs(det) < 1e-9 * std::max(1.0, suu * svv)) return c;
    const double bu = 0.5 * (suuu + suvv), bv = 0.5 * (svvv + svuu);
    const double uc = (bu * svv - bv * suv) / det, vc = (bv * suu - bu * suv) / det;
    const double n = static_cast<double>(points.size());
    c.centre = {static_cast<float>(uc + mean.x), static_cast<float>(vc + mean.y)};
    // For (1,0), (-1,0), (0,1) and (0,-1) the centre is the mean and suu = svv = 2, so the radius
    // is sqrt((2 + 2) / 4) = 1.
    c.radius = static_cast<float>(std::sqrt(uc * uc + vc * vc + (suu + svv) / n));
    c.valid = true;
    return c;
}

float MaxDistance(const std::vector<engine::Vec2>& points, const engine::Vec2& centre) {
    float d = 0;
    for (const engine::Vec2& p : points) d = std::max(d, glm::length(p - centre));
    return d;
}

float TimeToSpeed(const std::vector<float>& kmh, float stepSeconds, float target) {
    // Sample 4 at 0.02 s a step gives 5 * 0.02 = 0.1 s.
    for (size_t i = 0; i < kmh.size(); ++i)
        if (kmh[i] >= target) return static_cast<float>(i + 1) * stepSeconds;
    return -1;
}

float AngleOffAxis(const engine::Vec2& axis, const engine::Vec2& velocity) {
    constexpr float kShortest = 1e-4f;
    const float la = glm::length(axis), lv = glm::length(velocity);
    if (la < kShortest || lv < kShortest) return 0;
    // Rounding can carry the quotient just past 1, where acos gives NaN.
    const float cosine = std::clamp(glm::dot(axis, velocity) / (la * lv), -1.f, 1.f);
    return glm::degrees(std::acos(cosine));
}

}  // namespace game::handling
