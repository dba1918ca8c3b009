#pragma once
// What the source-rule tests share: the files of a tree in a stable order, the report of
// what a rule found, and small trees written for testing a rule itself.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_folder.h"

namespace source_tree {

namespace fs = std::filesystem;

// Every regular file below `root`, sorted, so breaches are reported in one order.
inline std::vector<fs::path> FilesBelow(const fs::path& root) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// One breach a line, for a failure message.
inline std::string Report(const std::vector<std::string>& found) {
    std::string report;
    for (const std::string& v : found) report += v + "\n";
    return report;
}

// A throw-away tree `name` in the test's own temporary folder.
class SmallTree {
  public:
    explicit SmallTree(const std::string& name) : root_(folder_.path() / name) {}
    SmallTree(const SmallTree&) = delete;
    SmallTree& operator=(const SmallTree&) = delete;

    void Write(const std::string& path, const std::string& text) const {
        fs::create_directories((root_ / path).parent_path());
        std::ofstream(root_ / path) << text;
    }
    const fs::path& root() const { return root_; }

  private:
    testsupport::TestFolder folder_;
    fs::path root_;
};

}  // namespace source_tree
