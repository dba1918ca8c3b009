#pragma once
// One blocking web transfer over libcurl, for the web request worker thread. Accepts
// http://, https:// and file:// addresses; redirects are followed (at most 5) but only to
// http and https, so a remote server can never point a request at a local file.
#include <atomic>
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
};

// Runs the transfer on the calling thread. `cancel` (optional) is polled during the
// transfer; setting it aborts with an error. HTTP statuses of 400 and above fail.
// libcurl must have been initialised (curl_global_init) by the caller's owner.
WebFetchResult web_fetch(const WebFetchRequest& request, const std::atomic<bool>* cancel = nullptr);

// The "file://" address of a local file path (made absolute, characters outside
// letters, digits, "-._~/" percent-encoded), for web requests that read local files.
std::string remote_path_of(std::string_view local_path);

}  // namespace fw
