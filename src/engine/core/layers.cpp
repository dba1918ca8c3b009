/*
 * Keeps 32 names in a table where the position is the layer's index and an empty string marks a
 * free slot. index() and mask() claim a slot for an unknown name, while find() changes nothing. A
 * claimed slot is not cleared again, so indices and masks stay valid.
 */
#include "engine/core/layers.h"

namespace engine {

Layers::Layers() {
    names_[0] = "Default";
    names_[1] = "TransparentFX";
    names_[2] = "Ignore Raycast";
    names_[4] = "Water";
    names_[5] = "UI";
    names_[8] = "CastShadow";
    names_[9] = "Shop";
}

int Layers::index(std::string_view name) {
    if (int i = find(name); i >= 0) return i;
    // The first new name takes slot 3, then come 6, 7 and 10.
    for (size_t i = 0; i < names_.size(); ++i) {
        if (names_[i].empty()) {
            names_[i] = std::string(name);
            return static_cast<int>(i);
        }
    }
    return -1;
}

int Layers::find(std::string_view name) const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (!names_[i].empty() && names_[i] == name) return static_cast<int>(i);
    return -1;
}

const std::string& Layers::name(int index) const {
    static const std::string empty;
    if (index < 0 || index >= static_cast<int>(names_.size())) return empty;
    return names_[static_cast<size_t>(index)];
}

LayerMask Layers::mask(std::initializer_list<std::string_view> names) {
    LayerMask m = 0;
    for (auto n : names) {
        const int i = index(n);
        // "Default" and "UI" give 1 + 32 = 33; a name that gets no slot is left out.
        if (i >= 0) m |= (1u << i);
    }
    return m;
}

}  // namespace engine
