#pragma once
// The framework's settings component: the settings store (setting_store.h) on the framework
// root node, world service fw::SettingComponent while alive.
//
// Where it lives: the user data folder comes from the world service fw::DataFolder, which
// the app sets before it loads the launch scene; the component opens the store in that
// folder when it is created. Without the service nothing is opened until open(folder) is
// called (tests do that); until then values live in memory and save() fails with an error.
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "framework/core/setting_store.h"

namespace fw {

// The user data folder (settings, log, analytics files). A world service set by the app:
//   static fw::DataFolder folder{dir}; world.set_service<fw::DataFolder>(&folder);
struct DataFolder {
    std::string path;
};

class SettingComponent : public engine::Component {
  public:
    SettingComponent();
    ~SettingComponent() override;

    // Opens the store in `folder` (see SettingStore::open).
    bool open(const std::string& folder) { return store_.open(folder); }
    SettingStore& store() { return store_; }
    const SettingStore& store() const { return store_; }

    bool has_setting(std::string_view key) const { return store_.has(key); }
    bool remove_setting(std::string_view key) { return store_.remove(key); }
    void remove_all_settings() { store_.remove_all(); }
    size_t count() const { return store_.count(); }

    bool get_bool(std::string_view key, bool fallback = false) const {
        return store_.get_bool(key, fallback);
    }
    int get_int(std::string_view key, int fallback = 0) const {
        return store_.get_int(key, fallback);
    }
    float get_float(std::string_view key, float fallback = 0.f) const {
        return store_.get_float(key, fallback);
    }
    std::string get_string(std::string_view key, std::string_view fallback = "") const {
        return store_.get_string(key, fallback);
    }
    void set_bool(std::string key, bool value) { store_.set_bool(std::move(key), value); }
    void set_int(std::string key, int value) { store_.set_int(std::move(key), value); }
    void set_float(std::string key, float value) { store_.set_float(std::move(key), value); }
    void set_string(std::string key, std::string value) {
        store_.set_string(std::move(key), std::move(value));
    }

    // Makes every value durable (one transaction); false with an error line on failure.
    bool save() { return store_.save(); }

  protected:
    void on_created() override;
    void on_destroy() override;

  private:
    SettingStore store_;
};

}  // namespace fw
