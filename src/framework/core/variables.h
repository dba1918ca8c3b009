#pragma once
// Named typed values: the procedure data of the state machine and the values of the data
// tree. A value is exactly one of int, float, bool, text or object (any C++ value in a
// fw::UserData); reads are exact: get<float> of a stored int is nullopt, never a conversion,
// so a value written with the wrong type shows up instead of being silently reinterpreted.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "framework/core/params.h"

namespace fw {

using Variable = std::variant<int, float, bool, std::string, UserData>;

// The types a Variable may hold. Text is std::string; set() also takes string literals.
template <class T>
concept VariableType = std::is_same_v<T, int> || std::is_same_v<T, float> ||
    std::is_same_v<T, bool> || std::is_same_v<T, std::string> || std::is_same_v<T, UserData>;

// The value in `v` when it holds exactly T, else nullptr.
template <VariableType T>
const T* variable_get_if(const Variable& v) {
    return std::get_if<T>(&v);
}

// A name -> Variable map with typed access. Names are case-sensitive texts.
class Variables {
  public:
    bool has(std::string_view name) const { return values_.find(name) != values_.end(); }

    template <VariableType T>
    void set(std::string name, T value) {
        values_.insert_or_assign(std::move(name),
                                 Variable(std::in_place_type<T>, std::move(value)));
    }
    // Text literals are stored as text (never as bool or object).
    void set(std::string name, const char* text) { set<std::string>(std::move(name), text); }
    void set(std::string name, std::string_view text) {
        set<std::string>(std::move(name), std::string(text));
    }
    void set_variable(std::string name, Variable value) {
        values_.insert_or_assign(std::move(name), std::move(value));
    }

    // The value when present and of exactly type T; otherwise nullopt.
    template <VariableType T>
    std::optional<T> get(std::string_view name) const {
        const Variable* v = find(name);
        if (!v) return std::nullopt;
        if (const T* t = std::get_if<T>(v)) return *t;
        return std::nullopt;
    }
    template <VariableType T>
    T get_or(std::string_view name, T fallback) const {
        auto v = get<T>(name);
        return v ? *v : fallback;
    }
    const Variable* find(std::string_view name) const {
        auto it = values_.find(name);
        return it == values_.end() ? nullptr : &it->second;
    }

    // False when there was no value of that name.
    bool remove(std::string_view name) {
        auto it = values_.find(name);
        if (it == values_.end()) return false;
        values_.erase(it);
        return true;
    }
    void clear() { values_.clear(); }
    size_t size() const { return values_.size(); }
    const std::map<std::string, Variable, std::less<>>& values() const { return values_; }

  private:
    std::map<std::string, Variable, std::less<>> values_;
};

}  // namespace fw
