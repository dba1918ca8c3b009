#pragma once
// What a tween animates: a driver reads the start value when the tween starts and writes the
// value for a given eased progress. The manager's tween factories build drivers; code outside
// this module only meets them through TweenManager::to.
#include <cmath>
#include <functional>
#include <utility>

#include "engine/core/math.h"

namespace tween::detail {

class Driver {
  public:
    virtual ~Driver() = default;
    // Reads the start value; called once, when the tween starts (after its delay).
    virtual void capture() = 0;
    // Writes the value at `progress` (0 = start, 1 = end; may leave 0..1 with overshooting
    // eases).
    virtual void apply(float progress) = 0;
};

// Unclamped interpolation of the value types a tween can animate.
inline float lerp_value(float a, float b, float t) {
    return a + (b - a) * t;
}
// Whole numbers round to the nearest (halves away from zero), so the end value is exact.
inline int lerp_value(int a, int b, float t) {
    return static_cast<int>(std::lround(static_cast<double>(a) + (double(b) - double(a)) * t));
}
inline engine::Vec2 lerp_value(const engine::Vec2& a, const engine::Vec2& b, float t) {
    return a + (b - a) * t;
}
inline engine::Vec3 lerp_value(const engine::Vec3& a, const engine::Vec3& b, float t) {
    return a + (b - a) * t;
}
inline engine::Vec4 lerp_value(const engine::Vec4& a, const engine::Vec4& b, float t) {
    return a + (b - a) * t;
}
inline engine::Color lerp_value(const engine::Color& a, const engine::Color& b, float t) {
    return {lerp_value(a.r, b.r, t), lerp_value(a.g, b.g, t), lerp_value(a.b, b.b, t),
            lerp_value(a.a, b.a, t)};
}

// Any value reached through a getter and a setter.
template <class T>
class ValueDriver final : public Driver {
  public:
    ValueDriver(std::function<T()> getter, std::function<void(T)> setter, T end)
        : getter_(std::move(getter)), setter_(std::move(setter)), end_(end) {}
    void capture() override {
        if (getter_) start_ = getter_();
    }
    void apply(float progress) override {
        if (setter_) setter_(lerp_value(start_, end_, progress));
    }

  private:
    std::function<T()> getter_;
    std::function<void(T)> setter_;
    T start_{};
    T end_;
};

}  // namespace tween::detail
