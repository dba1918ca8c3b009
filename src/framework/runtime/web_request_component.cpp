#include "framework/runtime/web_request_component.h"

#include <curl/curl.h>

#include "engine/core/log.h"
#include "engine/core/templates.h"
#include "framework/core/event.h"
#include "framework/core/self_service.h"
#include "framework/runtime/web_request_events.h"

namespace fw {

namespace {
constexpr int kWebRequestOrder = 15;  // after queued events, before procedures
}

WebRequestComponent::WebRequestComponent() = default;

WebRequestComponent::~WebRequestComponent() {
    stop_worker();
}

void WebRequestComponent::on_created() {
    // Reference-counted inside libcurl; done here on the main thread before any worker runs.
    curl_ready_ = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!curl_ready_) engine::log_error("Web requests: libcurl cannot be initialised");
    publish_service(world(), this);
    system_ = world().add_system(
        engine::Phase::Framework, [this] { update(); }, kWebRequestOrder);
}

void WebRequestComponent::on_destroy() {
    stop_worker();
    world().remove_system(system_);
    withdraw_service(world(), this);
    user_data_.clear();
    if (curl_ready_) curl_global_cleanup();
    curl_ready_ = false;
}

int WebRequestComponent::add_web_request(std::string uri, UserData user_data) {
    WebFetchRequest r;
    r.uri = std::move(uri);
    return enqueue(std::move(r), std::move(user_data));
}

int WebRequestComponent::add_post_request(std::string uri, std::string post_data,
                                          UserData user_data) {
    WebFetchRequest r;
    r.uri = std::move(uri);
    r.post = true;
    r.post_data = std::move(post_data);
    return enqueue(std::move(r), std::move(user_data));
}

int WebRequestComponent::enqueue(WebFetchRequest request, UserData user_data) {
    const int serial = next_serial_++;
    request.timeout_seconds = timeout_seconds;
    user_data_.emplace(serial, std::move(user_data));
    if (!curl_ready_ || stopping_) {
        // Reported like any failed transfer, at the next update.
        std::lock_guard lock(mutex_);
        done_.push_back({serial, request.uri, {false, 0, {}, "web requests are not available"}});
        return serial;
    }
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({serial, std::move(request)});
    }
    if (!worker_.joinable()) worker_ = std::thread([this] { worker_loop(); });
    wake_.notify_one();
    return serial;
}

void WebRequestComponent::worker_loop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        WebFetchResult result = web_fetch(job.request, &stopping_);
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        done_.push_back({job.serial, std::move(job.request.uri), std::move(result)});
    }
}

void WebRequestComponent::stop_worker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void WebRequestComponent::update() {
    std::vector<Done> done;
    {
        std::lock_guard lock(mutex_);
        done.swap(done_);
    }
    auto* events = world().service<EventComponent>();
    for (Done& d : done) {
        auto it = user_data_.find(d.serial);
        if (it == user_data_.end()) continue;
        UserData user_data = std::move(it->second);
        user_data_.erase(it);
        if (!d.result.ok)
            engine::log_warning("Web request '" + d.uri + "' failed: " + d.result.error);
        if (!events) continue;
        if (d.result.ok) {
            auto args = events->acquire<WebRequestSuccessEventArgs>();
            args->serial_id = d.serial;
            args->web_request_uri = std::move(d.uri);
            args->bytes = std::move(d.result.body);
            args->user_data = std::move(user_data);
            events->fire_now(this, std::move(args));
        } else {
            auto args = events->acquire<WebRequestFailureEventArgs>();
            args->serial_id = d.serial;
            args->web_request_uri = std::move(d.uri);
            args->error_message = std::move(d.result.error);
            args->user_data = std::move(user_data);
            events->fire_now(this, std::move(args));
        }
        if (is_destroyed()) return;  // a handler tore the framework down
    }
}

void register_web_request_component(engine::ComponentRegistry& registry) {
    registry.add<WebRequestComponent>("WebRequestComponent")
        .field("timeout_seconds", &WebRequestComponent::timeout_seconds);
}

}  // namespace fw
