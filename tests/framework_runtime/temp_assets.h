#pragma once
// A throw-away assets folder for tests: files written by asset name, removed afterwards.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fwtest {

class TempAssets {
  public:
    TempAssets() {
        std::random_device rd;
        root_ = std::filesystem::temp_directory_path() /
                ("pp_fwrt_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        std::filesystem::create_directories(root_);
    }
    ~TempAssets() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    std::string root() const { return root_.string(); }
    // Writes `content` at `relative` below the root ("MainGame/Config/A.txt").
    std::string write(const std::string& relative, const std::string& content) const {
        const auto p = root_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

  private:
    std::filesystem::path root_;
};

}  // namespace fwtest
