#pragma once
// Events of the download manager, delivered on the main thread at its framework update
// (order 16): progress while a file arrives, then success or failure once. Handlers compare
// the user data (or the serial id) with their own; the args are cleared after delivery.
#include <cstdint>
#include <string>

#include "framework/core/event.h"
#include "framework/core/params.h"

namespace fw {

// Bytes received so far; at most one per download and frame, only when it grew.
class DownloadUpdateEventArgs : public GameEventArgs {
  public:
    static constexpr int EventId = event_id_of("DownloadUpdateEventArgs");
    int Id() const override { return EventId; }
    void Clear() override { *this = DownloadUpdateEventArgs(); }

    int serial_id = 0;
    std::string download_path;  // the full path of the file being written
    std::string download_uri;
    int64_t current_length = 0;  // bytes
    UserData user_data;
};

// The file is complete and in place at download_path.
class DownloadSuccessEventArgs : public GameEventArgs {
  public:
    static constexpr int EventId = event_id_of("DownloadSuccessEventArgs");
    int Id() const override { return EventId; }
    void Clear() override { *this = DownloadSuccessEventArgs(); }

    int serial_id = 0;
    std::string download_path;
    std::string download_uri;
    int64_t current_length = 0;  // bytes of the whole file
    UserData user_data;
};

// Nothing was written at download_path: a file that was there before is untouched.
class DownloadFailureEventArgs : public GameEventArgs {
  public:
    static constexpr int EventId = event_id_of("DownloadFailureEventArgs");
    int Id() const override { return EventId; }
    void Clear() override { *this = DownloadFailureEventArgs(); }

    int serial_id = 0;
    std::string download_path;
    std::string download_uri;
    std::string error_message;
    UserData user_data;
};

}  // namespace fw
