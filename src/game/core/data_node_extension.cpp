/*
 * Puts one value into the data tree and, on request, into the settings store as well. The store
 * comes first because the value is moved into the tree at the end.
 */
#include "game/core/data_node_extension.h"

#include <string>
#include <type_traits>
#include <variant>

#include "game/core/gf.h"

namespace game::DataNodeExtension {

void SetData(fw::DataNodeComponent& dataNode, std::string_view key, fw::Variable value, bool save) {
    // Also null while no GF is started; the value then reaches the tree only.
    fw::SettingComponent* setting = save ? GF::Setting() : nullptr;
    if (setting) {
        const std::string k(key);
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, int>)
                    setting->set_int(k, v);
                else if constexpr (std::is_same_v<T, float>)
                    setting->set_float(k, v);
                else if constexpr (std::is_same_v<T, bool>)
                    setting->set_bool(k, v);
                else if constexpr (std::is_same_v<T, std::string>)
                    setting->set_string(k, v);
            },
            value);
    }
    dataNode.get_or_add_node(key).set_variable(std::move(value));
}

}  // namespace game::DataNodeExtension
