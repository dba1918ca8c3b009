#pragma once
// One blocking web transfer over libcurl, for worker threads. Accepts http://, https://
// and file:// addresses (http and https only when `remote_only`); redirects are followed
// (at most 5) but only to http and https, so a remote server can never point a request at
// a local file. https checks the server's certificate and host name.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

struct WebFetchResult {
    bool ok = false;
    long status = 0;    // the HTTP status (0 for file://)
    std::string body;   // the response bytes when ok
    std::string error;  // why it failed when not ok
};

struct WebFetchRequest {
    std::string uri;
    bool post = false;
    std::string post_data;        // sent as the body of a POST (form-encoded content type)
    double timeout_seconds = 30;  // the whole transfer, connection included
    bool remote_only = false;     // refuse file:// (addresses that come from a server)
    int64_t max_bytes = 0;        // fail once the body would exceed this; 0: no cap
    // Fail when fewer than `low_speed_bytes` a second arrive for `low_speed_seconds`
    // (0: no floor), so a server dripping bytes cannot hold a transfer for ever.
    long low_speed_bytes = 0;
    long low_speed_seconds = 0;
};

// Runs the transfer on the calling thread. `cancel` (optional) is polled during the
// transfer; setting it aborts with an error. `received` (optional) counts the body bytes
// as they arrive. HTTP statuses of 400 and above fail.
// libcurl is loaded at the first transfer (curl_library.h); without it every transfer fails
// with the reason.
WebFetchResult web_fetch(const WebFetchRequest& request, const std::atomic<bool>* cancel = nullptr,
                         std::atomic<int64_t>* received = nullptr);

// The "file://" address of a local file path (made absolute, characters outside
// letters, digits, "-._~/" percent-encoded), for web requests that read local files.
std::string remote_path_of(std::string_view local_path);

}  // namespace fw
