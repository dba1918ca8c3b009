#pragma once
// The analytics collector of the journal tests, on the shared test HTTP server: it keeps
// the body of every POST to /collect and answers with the status set in `status` (200 by
// default; bodies answered otherwise are not kept).
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/test_http_server.h"

namespace sdktest {

class CollectorServer {
    testsupport::TestHttpServer server_;  // first: `status` refers into it

  public:
    std::string url() const { return server_.url("/collect"); }

    std::atomic<int>& status = server_.post_status;

    std::vector<std::string> bodies() const { return server_.posts(); }
    // Every line of every body received so far.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const std::string& body : bodies()) {
            size_t start = 0;
            for (size_t nl; (nl = body.find('\n', start)) != std::string::npos; start = nl + 1)
                out.push_back(body.substr(start, nl - start));
        }
        return out;
    }
    // Waits (at most `seconds`) until `count` lines have arrived.
    bool WaitForLines(size_t count, double seconds = 10) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (lines().size() < count) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
};

// A port on 127.0.0.1 with nothing listening.
inline int ClosedPort() {
    return testsupport::TestHttpServer::closed_port();
}

}  // namespace sdktest
