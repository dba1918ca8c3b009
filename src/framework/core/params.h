#pragma once
// Values of any type that travel through the framework: the user data of loads, shows and
// opens (std::any), and parameter dictionaries (text key -> any value) that entities and
// forms receive. A dictionary is shared (std::shared_ptr): an entity keeps the very
// dictionary its caller passed in and clears it when it hides.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

using UserData = std::any;

class ParamDict {
  public:
    bool has(std::string_view key) const { return values_.find(key) != values_.end(); }
    void set(std::string key, std::any value) { values_[std::move(key)] = std::move(value); }
    void remove(std::string_view key) {
        if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
    }
    void clear() { values_.clear(); }
    size_t size() const { return values_.size(); }
    const std::any* find(std::string_view key) const {
        auto it = values_.find(key);
        return it == values_.end() ? nullptr : &it->second;
    }
    // The value when present and of exactly type T; otherwise nullopt.
    template <class T>
    std::optional<T> get(std::string_view key) const {
        const std::any* v = find(key);
        if (!v) return std::nullopt;
        if (const T* t = std::any_cast<T>(v)) return *t;
        return std::nullopt;
    }
    // The value when present and of type T, else `fallback`.
    template <class T>
    T get_or(std::string_view key, T fallback) const {
        auto v = get<T>(key);
        return v ? *v : fallback;
    }
    const std::map<std::string, std::any, std::less<>>& values() const { return values_; }

  private:
    std::map<std::string, std::any, std::less<>> values_;
};

using ParamDictPtr = std::shared_ptr<ParamDict>;

inline ParamDictPtr make_params() {
    return std::make_shared<ParamDict>();
}

// The dictionary inside a user data value, or null when it holds something else.
inline ParamDictPtr params_of(const UserData& data) {
    if (const auto* p = std::any_cast<ParamDictPtr>(&data)) return *p;
    return nullptr;
}

}  // namespace fw
