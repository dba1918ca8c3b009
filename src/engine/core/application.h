#pragma once
// Application state from the platform (window, OS) to the code that cares: going to the
// background and back (pause), and quitting. A world service set by the program:
//   world.service<engine::ApplicationEvents>()->on_pause([](bool paused) { ... });
// Listeners run on the main thread, inside notify_*; one may remove itself (or another)
// while it runs. Whoever adds a listener removes it before it dies.
#include <functional>
#include <utility>
#include <vector>

namespace engine {

class ApplicationEvents {
  public:
    using ListenerId = int;

    // `paused` is true when the application goes to the background, false when it returns.
    ListenerId on_pause(std::function<void(bool paused)> listener) {
        pause_.push_back({++last_id_, std::move(listener)});
        return last_id_;
    }
    // Runs once when the application quits, before the framework shuts down.
    ListenerId on_quit(std::function<void()> listener) {
        quit_.push_back({++last_id_, [l = std::move(listener)](bool) { l(); }});
        return last_id_;
    }
    void remove(ListenerId id) {
        for (auto* list : {&pause_, &quit_})
            for (auto& e : *list)
                if (e.id == id) e.fn = nullptr;
    }

    bool is_paused() const { return paused_; }
    bool has_quit() const { return quit_sent_; }

    // Notifies a change of the pause state; repeated notices of the same state are dropped.
    void notify_pause(bool paused) {
        if (paused == paused_ || quit_sent_) return;
        paused_ = paused;
        run(pause_, paused);
    }
    // Notifies the quit once.
    void notify_quit() {
        if (quit_sent_) return;
        quit_sent_ = true;
        run(quit_, false);
    }

  private:
    struct Entry {
        ListenerId id;
        std::function<void(bool)> fn;
    };
    static void run(std::vector<Entry>& list, bool value) {
        // By index and by copy: a listener may add or remove listeners while it runs.
        for (size_t i = 0; i < list.size(); ++i)
            if (auto fn = list[i].fn) fn(value);
        std::erase_if(list, [](const Entry& e) { return !e.fn; });
    }

    std::vector<Entry> pause_, quit_;
    ListenerId last_id_ = 0;
    bool paused_ = false;
    bool quit_sent_ = false;
};

}  // namespace engine
