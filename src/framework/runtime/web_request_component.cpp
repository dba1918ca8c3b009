/*
 * Runs web transfers on a worker thread and turns their results into events on the main thread.
 * Adding a request assigns a serial, parks the user data in a map under it and pushes the transfer
 * to the worker. The worker hands back a Done with the same serial, and update uses it to find the
 * user data and fire a success or failure event. on_created schedules update, and on_destroy stops
 * the worker before anything else is taken down.
 */
#include "framework/runtime/web_request_component.h"

#include "engine/core/log.h"
#include "engine/core/system_order.h"
#include "engine/core/templates.h"
#include "framework/core/event.h"
#include "framework/core/self_service.h"
#include "framework/runtime/web_request_events.h"

namespace fw {

// The lambda runs on the worker thread, so run may use only the job and the stop flag, not
// user_data_.
WebRequestComponent::WebRequestComponent() : worker_([this](const Job& job) { return run(job); }) {}

WebRequestComponent::~WebRequestComponent() {
    // Repeats the stop in on_destroy for a component that never got that call, because the job
    // function still uses this.
    worker_.stop();
}

void WebRequestComponent::on_created() {
    publish_service(world(), this);
    system_ = world().add_system(
        engine::Phase::Framework, [this] { update(); }, engine::system_order::kWebRequests);
}

void WebRequestComponent::on_destroy() {
    worker_.stop();
    world().remove_system(system_);
    withdraw_service(world(), this);
    user_data_.clear();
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
    request.max_bytes = max_response_bytes;
    user_data_.emplace(serial, std::move(user_data));
    // Copied before the request is moved away, since the failure report below still needs the
    // address.
    std::string uri = request.uri;
    if (worker_.push({serial, std::move(request)})) return serial;
    // Reported like any failed transfer, at the next update.
    worker_.push_done({serial, std::move(uri), {false, 0, {}, "web requests are not available"}});
    return serial;
}

WebRequestComponent::Done WebRequestComponent::run(const Job& job) {
    return {job.serial, job.request.uri, web_fetch(job.request, &worker_.stop_flag())};
}

void WebRequestComponent::update() {
    std::vector<Done> done = worker_.take_done();
    auto* events = world().service<EventComponent>();
    for (Done& d : done) {
        auto it = user_data_.find(d.serial);
        if (it == user_data_.end()) continue;
        UserData user_data = std::move(it->second);
        // Erased before the event fires: pending_count() no longer counts this request inside the
        // handler, and a handler may add requests while no iterator is held.
        user_data_.erase(it);
        if (!d.result.ok)
            engine::log_warning("Web request '" + d.uri + "' failed: " + d.result.error);
        // Without an event component the result is dropped, but its entry is already gone, so it
        // does not stay pending.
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
