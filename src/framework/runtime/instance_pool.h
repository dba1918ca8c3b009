#pragma once
// The instances an asset-instance manager made from templates (entities, UI forms), shown
// or waiting for reuse, and the pool of the waiting ones. It owns the instance objects; the
// manager decides what "shown" means and destroys the nodes of what the pool gives back.
//
// `T` has `const std::string& asset_name() const`. Waiting instances are kept oldest first:
// a take hands out the most recently released one (the likeliest to be warm), an overflow
// the oldest one.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace fw {

template <class T>
class InstancePool {
  public:
    // Every instance, shown and pooled, in the order made.
    const std::vector<std::unique_ptr<T>>& instances() const { return instances_; }
    size_t pooled_count() const { return free_.size(); }

    bool has_free(std::string_view asset) const {
        return std::any_of(free_.begin(), free_.end(),
                           [&](const T* t) { return t->asset_name() == asset; });
    }

    // A pooled instance of `asset`, taken out of the pool; null when there is none.
    T* take_free(std::string_view asset) {
        for (auto it = free_.rbegin(); it != free_.rend(); ++it) {
            if ((*it)->asset_name() != asset) continue;
            T* t = *it;
            free_.erase(std::next(it).base());
            return t;
        }
        return nullptr;
    }

    T& add(std::unique_ptr<T> instance) {
        instances_.push_back(std::move(instance));
        return *instances_.back();
    }

    // Puts an instance that is no longer shown into the pool.
    void release(T& instance) { free_.push_back(&instance); }

    // The oldest pooled instance while more than `capacity` wait, out of the pool and the
    // instances; null when the pool is within capacity.
    std::unique_ptr<T> take_overflow(size_t capacity) {
        if (free_.size() <= capacity) return nullptr;
        return remove(*free_.front());
    }

    // Takes an instance out (of the pool too); null when it is not one of these.
    std::unique_ptr<T> remove(T& instance) {
        std::erase(free_, &instance);
        auto it = std::find_if(instances_.begin(), instances_.end(),
                               [&](const std::unique_ptr<T>& p) { return p.get() == &instance; });
        if (it == instances_.end()) return nullptr;
        std::unique_ptr<T> out = std::move(*it);
        instances_.erase(it);
        return out;
    }

  private:
    std::vector<std::unique_ptr<T>> instances_;
    std::vector<T*> free_;  // pooled, oldest first
};

}  // namespace fw
