#pragma once
// Events of the web request manager, delivered on the main thread at its framework update
// (order 15) when a transfer has finished. Handlers compare the user data (or the serial id)
// with their own; copy the bytes if you keep them, the args are cleared after delivery.
#include <string>

#include "framework/core/event.h"
#include "framework/core/params.h"

namespace fw {

class WebRequestSuccessEventArgs : public GameEventArgs {
  public:
    static constexpr int EventId = event_id_of("WebRequestSuccessEventArgs");
    int Id() const override { return EventId; }
    void Clear() override { *this = WebRequestSuccessEventArgs(); }

    int serial_id = 0;
    std::string web_request_uri;
    std::string bytes;  // the response body as received
    UserData user_data;
};

class WebRequestFailureEventArgs : public GameEventArgs {
  public:
    static constexpr int EventId = event_id_of("WebRequestFailureEventArgs");
    int Id() const override { return EventId; }
    void Clear() override { *this = WebRequestFailureEventArgs(); }

    int serial_id = 0;
    std::string web_request_uri;
    std::string error_message;
    UserData user_data;
};

}  // namespace fw
