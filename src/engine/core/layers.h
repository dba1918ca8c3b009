#pragma once
// Render and physics layers by name. Up to 32 layers; a mask has bit (1 << index) per layer.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

using LayerMask = uint32_t;
constexpr LayerMask kAllLayers = 0xFFFFFFFFu;

class Layers {
  public:
    // The named layers every world starts with.
    Layers();
    // Index of a layer name, adding it when new; -1 when all 32 are taken.
    int index(std::string_view name);
    // Index of an existing layer, or -1.
    int find(std::string_view name) const;
    const std::string& name(int index) const;
    LayerMask mask(std::initializer_list<std::string_view> names);

  private:
    std::array<std::string, 32> names_{};
};

}  // namespace engine
