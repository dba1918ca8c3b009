#pragma once
// Web requests: GET and POST transfers (http, https and file:// addresses) run one after
// another on a worker thread; each result is delivered on the main thread at the
// component's framework update (Phase::Framework, order 15) as WebRequestSuccessEventArgs
// or WebRequestFailureEventArgs through the event pool, with the request's user data.
//
// The user data never leaves the main thread. Destroying the component aborts the running
// transfer, drops the waiting ones and joins the worker.
// World service fw::WebRequestComponent while alive.
#include <cstdint>
#include <map>
#include <string>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "framework/core/params.h"
#include "framework/runtime/job_worker.h"
#include "framework/runtime/web_fetch.h"

namespace engine {
class ComponentRegistry;
}

namespace fw {

class WebRequestComponent : public engine::Component {
  public:
    WebRequestComponent();
    ~WebRequestComponent() override;

    // Seconds a whole transfer may take before it fails (default 30). Applies to requests
    // added afterwards.
    double timeout_seconds = 30;
    // Bytes a response may have (default 16 MiB); a longer one fails, so that a server
    // cannot fill the memory. 0: no cap.
    int64_t max_response_bytes = 16 << 20;

    // Queues a GET; returns its serial id (1, 2, ...). The result arrives as an event.
    int add_web_request(std::string uri, UserData user_data = {});
    // Queues a POST of `post_data` (sent as form-encoded content).
    int add_post_request(std::string uri, std::string post_data, UserData user_data = {});

    // Requests added and not yet delivered.
    size_t pending_count() const { return user_data_.size(); }

    // Delivers the finished transfers. The framework phase calls it each frame.
    void update();

  protected:
    void on_created() override;
    void on_destroy() override;

  private:
    struct Job {
        int serial;
        WebFetchRequest request;
    };
    struct Done {
        int serial;
        std::string uri;
        WebFetchResult result;
    };
    int enqueue(WebFetchRequest request, UserData user_data);
    Done run(const Job& job);

    int next_serial_ = 1;
    std::map<int, UserData> user_data_;  // main thread only
    engine::World::SystemId system_ = 0;
    JobWorker<Job, Done> worker_;
};

void register_web_request_component(engine::ComponentRegistry& registry);

}  // namespace fw
