#pragma once
// The program: opens the platform (log outputs, window or none, audio device), starts the
// framework from the launch scene, runs the frame loop, and acts on quits and on the
// framework's shutdown requests (a restart builds everything from the launch scene again).
//
// Clocks: in a window each frame advances by the real time it took; headless and offscreen
// runs use a virtual clock of exactly 1/60 s per frame, as fast as the CPU allows.
#include <memory>
#include <string>

#include "app/options.h"
#include "app/session.h"

namespace engine {
class AudioDevice;
class SdlWindow;
}  // namespace engine
namespace fw {
class FileLog;
class StderrLog;
}  // namespace fw

namespace app {

class App {
  public:
    explicit App(Options options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Runs until the program should end; returns its exit code: 0 after a clean quit, 1 when
    // it could not start (or a wanted screenshot could not be written).
    int run();

    // The folders in use (valid once run() has started).
    const std::string& data_dir() const { return data_dir_; }
    const std::string& assets_dir() const { return assets_dir_; }

  private:
    bool open_platform();
    std::unique_ptr<Session> start_session();
    void stop_session(Session& session);

    Options options_;
    std::string data_dir_;
    std::string assets_dir_;
    std::unique_ptr<fw::StderrLog> console_;
    std::unique_ptr<fw::FileLog> file_log_;
    std::unique_ptr<engine::SdlWindow> window_;
    std::unique_ptr<engine::AudioDevice> audio_;
};

}  // namespace app
