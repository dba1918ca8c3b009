#pragma once
// Files by asset name held in memory, for worlds in tests and benchmarks that load content
// (templates, tables, models) without a folder on disk.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/assets.h"

namespace test_support {

class MemoryAssets : public engine::AssetSource {
  public:
    std::map<std::string, std::string, std::less<>> files;
    bool exists(std::string_view name) const override { return files.count(name) != 0; }
    std::optional<std::string> read(std::string_view name) const override {
        auto it = files.find(name);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
};

}  // namespace test_support
