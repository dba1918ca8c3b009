#pragma once
// SIGINT and SIGTERM as a request to quit cleanly: while an instance lives, the signals only
// set a flag that the main loop reads once a frame (nothing else is safe in a handler).
// The previous handlers come back when it is destroyed. One instance at a time.
namespace app {

class QuitSignal {
  public:
    QuitSignal();
    ~QuitSignal();
    QuitSignal(const QuitSignal&) = delete;
    QuitSignal& operator=(const QuitSignal&) = delete;

    // The signal that arrived (SIGINT or SIGTERM), or 0.
    int received() const;
};

}  // namespace app
