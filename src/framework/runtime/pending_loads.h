#pragma once
// The requests of an asset-instance manager (entity shows, UI form opens) that wait for
// their template, by id. Each asset is requested from the world's resource manager once at a
// time; when its load fails, every request waiting for it fails, and a later request of the
// asset tries the load again. An asset loaded once is taken from the resource manager at once
// from then on (ResourceComponent::read_template: its cache, else a read on this thread), so
// that its later shows wait no frame although no template is kept here: a session that shows
// every level does not hold every level's parse tree.
//
// `Pending` is the manager's own request record with a `std::string asset` member. Failed
// requests go to the failure hook given at construction, which queues them for the
// manager's report. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "framework/runtime/resource_component.h"

namespace fw {

template <class Pending>
class PendingLoads {
  public:
    using FailureHook = std::function<void(Pending&& pending, std::string error)>;

    // `what` names the asset kind in load errors ("entity asset", "UI form asset").
    PendingLoads(std::string what, FailureHook on_failure)
        : what_(std::move(what)), on_failure_(std::move(on_failure)) {}
    PendingLoads(const PendingLoads&) = delete;
    PendingLoads& operator=(const PendingLoads&) = delete;

    void add(int id, Pending pending) { waiting_.emplace(id, std::move(pending)); }
    bool contains(int id) const { return waiting_.count(id) > 0; }
    bool contains_asset(std::string_view asset) const {
        for (auto& [id, p] : waiting_)
            if (p.asset == asset) return true;
        return false;
    }
    // Drops a waiting request; false when the id does not wait.
    bool cancel(int id) { return waiting_.erase(id) > 0; }
    void cancel_all() { waiting_.clear(); }
    size_t size() const { return waiting_.size(); }
    // Waiting ids, ascending.
    std::vector<int> ids() const {
        std::vector<int> out;
        for (auto& [id, p] : waiting_) out.push_back(id);
        return out;
    }

    // Load callbacks still under way are ignored from now on (the manager is going away).
    void abandon() { lifetime_.reset(); }

    // Hands every request that can complete now, in id order, to `run(Pending&&, const
    // TemplatePtr&)`: with the loaded template, or with null when `has_pooled(const Pending&)`
    // says a pooled instance will serve it. The others get their asset requested. `run` may add,
    // cancel or complete other requests; the pass stops as soon as `stopped()` is true.
    template <class HasPooled, class Run, class Stopped>
    void run_ready(engine::World& world, HasPooled has_pooled, Run run, Stopped stopped) {
        for (int id : ids()) {
            if (stopped()) return;
            auto it = waiting_.find(id);
            if (it == waiting_.end()) continue;  // cancelled by an earlier request's hooks
            const std::string asset = it->second.asset;
            TemplatePtr loaded;
            if (!has_pooled(std::as_const(it->second))) {
                if (!loaded_.contains(asset)) {
                    request(world, asset);
                    continue;
                }
                loaded = take(world, asset);
                if (!loaded) continue;  // failed: every request waiting for it has failed
                it = waiting_.find(id);
            }
            run(std::move(waiting_.extract(it).mapped()), loaded);
        }
        arrived_.clear();
    }

  private:
    void request(engine::World& world, const std::string& asset) {
        for (const std::string& r : requested_)
            if (r == asset) return;
        auto* resources = world.service<ResourceComponent>();
        if (!resources) return fail_waiting(asset, "there is no resource manager");
        requested_.push_back(asset);
        std::weak_ptr<char> guard = lifetime_;
        LoadAssetCallbacks callbacks;
        callbacks.success = [this, guard, asset](const LoadedAsset& a, float, const UserData&) {
            if (guard.expired()) return;
            std::erase(requested_, asset);
            loaded_.insert(asset);
            arrived_[asset] = a.template_asset;
        };
        callbacks.failure = [this, guard, asset](const std::string&, LoadResourceStatus status,
                                                 const std::string& error, const UserData&) {
            if (guard.expired()) return;
            std::erase(requested_, asset);
            fail_waiting(asset, "Load " + what_ + " failed (" + load_resource_status_name(status) +
                                    "): " + error);
        };
        resources->load_template(asset, std::move(callbacks));
    }

    // The template of an asset loaded before: the one just arrived, else the resource
    // manager's now. Null after failing the requests waiting for it.
    TemplatePtr take(engine::World& world, const std::string& asset) {
        if (auto it = arrived_.find(asset); it != arrived_.end()) return it->second;
        auto* resources = world.service<ResourceComponent>();
        if (!resources) {
            fail_waiting(asset, "there is no resource manager");
            return nullptr;
        }
        LoadResourceStatus status = LoadResourceStatus::AssetError;
        std::string error;
        TemplatePtr t = resources->read_template(asset, &status, &error);
        if (!t) {
            loaded_.erase(asset);  // a later request loads it as the first time
            fail_waiting(asset, "Load " + what_ + " failed (" + load_resource_status_name(status) +
                                    "): " + error);
        }
        return t;
    }

    void fail_waiting(const std::string& asset, const std::string& error) {
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            if (it->second.asset != asset) {
                ++it;
                continue;
            }
            Pending p = std::move(it->second);
            it = waiting_.erase(it);
            on_failure_(std::move(p), error);
        }
    }

    std::string what_;
    FailureHook on_failure_;
    std::map<int, Pending> waiting_;                           // by id
    std::set<std::string, std::less<>> loaded_;                // assets loaded before
    std::map<std::string, TemplatePtr, std::less<>> arrived_;  // loaded since the last pass
    std::vector<std::string> requested_;                       // templates being loaded
    // Load callbacks hold a weak reference: an abandoned or destroyed owner ignores them.
    std::shared_ptr<char> lifetime_ = std::make_shared<char>();
};

}  // namespace fw
