#pragma once
// Scenes: files that hold a list of root nodes in the template format, loaded additively
// by name and unloaded by name. A scene file is { "nodes": [ node, ... ] }.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Node;
class World;

class Scenes {
  public:
    explicit Scenes(World& world) : world_(world) {}

    // Builds the scene's nodes as roots tagged with `name`. A scene already loaded under that
    // name is not loaded twice (false). On an error nothing of the scene stays.
    bool load(const std::string& name, std::string_view text, std::string_view file_name,
              std::string* error = nullptr);
    bool load_asset(const std::string& name, std::string_view asset_name,
                    std::string* error = nullptr);
    // Destroys the scene's root nodes. False when no scene of that name is loaded.
    bool unload(std::string_view name);
    bool is_loaded(std::string_view name) const;
    // Names of the loaded scenes in load order.
    const std::vector<std::string>& loaded() const { return loaded_; }
    std::vector<Node*> roots(std::string_view name) const;

  private:
    World& world_;
    std::vector<std::string> loaded_;
};

}  // namespace engine
