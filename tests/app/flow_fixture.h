#pragma once
// A headless session of the real program (the shipped launch scene, every component, the
// seven procedures) on a virtual clock of 1/60 s per frame, with a fresh data folder, and
// the helpers to drive it: frames until a condition holds, taps through the real pointer
// input, the current procedure, the tips dialog's buttons, a private copy of the assets
// that a test may break.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "app/session.h"
#include "engine/audio/audio_device.h"
#include "engine/core/world.h"
#include "engine/ui/selectable.h"
#include "framework/core/procedure_component.h"
#include "game/ads/builtin_view_component.h"
#include "game/core/gf.h"

namespace flow_test {

namespace fs = std::filesystem;

class FlowFixture : public ::testing::Test {
  protected:
    FlowFixture() {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("parkpilot-flow-" + std::to_string(rd()));
        fs::create_directories(dir_ / "data");
    }
    ~FlowFixture() override {
        session.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Starts a session over `assets` (the shipped ones by default); false when it fails.
    bool Start(const fs::path& assets = PP_SOURCE_DIR "/assets") {
        session.reset();
        session = app::Session::start(assets.string(), (dir_ / "data").string(), nullptr, *audio_);
        if (!session) return false;
        session->world->input().add_source(&script);
        return true;
    }
    engine::World& World() { return *session->world; }
    void Frame() { session->world->frame(1.0 / 60); }
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) Frame();
    }
    // Frames until `done` holds, at most `seconds` of game time; whether it came to hold.
    bool RunUntil(const std::function<bool()>& done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }

    fw::ProcedureComponent* Procedures() { return World().service<fw::ProcedureComponent>(); }
    template <class T>
    T* Procedure() {
        fw::ProcedureComponent* p = Procedures();
        return p ? p->get_procedure<T>() : nullptr;
    }
    template <class T>
    bool IsCurrent() {
        fw::ProcedureComponent* p = Procedures();
        return p && p->current_procedure() && p->current_procedure() == p->get_procedure<T>();
    }

    // A tap at the screen position (pixels, origin bottom-left): down in the next frame,
    // up in the one after.
    void Tap(engine::Vec2 position) {
        script.tap(World().time().frame_count, position);
        Frame();
        Frame();
    }
    void TapSceneCentre() { Tap({World().screen().width * 0.5f, World().screen().height * 0.5f}); }

    // The launch view's tips dialog while it is shown.
    bool TipsShown() {
        game::BuiltinViewComponent* view = game::GF::BuiltinView();
        return view && view->TipsDialog() && view->TipsDialog()->active_in_hierarchy();
    }
    // Clicks the dialog's yes button (the retry).
    void PressTipsYes() {
        engine::Node* dialog = game::GF::BuiltinView()->TipsDialog();
        auto buttons = dialog->get_components_in_children<engine::Button>(true);
        ASSERT_GE(buttons.size(), 2u);
        ASSERT_TRUE(buttons[1]->node().active_self()) << "the retry button is shown";
        buttons[1]->click();
    }

    // A private copy of the shipped assets, which the test may change.
    fs::path CopyAssets() {
        const fs::path copy = dir_ / "assets";
        fs::copy(PP_SOURCE_DIR "/assets", copy, fs::copy_options::recursive);
        return copy;
    }
    fs::path Dir() const { return dir_; }

    std::unique_ptr<engine::AudioDevice> audio_ = engine::make_audio_device(true);
    engine::ScriptedInput script;
    std::unique_ptr<app::Session> session;

  private:
    fs::path dir_;
};

}  // namespace flow_test
