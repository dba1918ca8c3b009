#include "app/quit_signal.h"

#include <csignal>

namespace app {

namespace {

// A signal handler can reach nothing but a flag of this type with static storage.
volatile std::sig_atomic_t g_signal = 0;

void on_signal(int sig) {
    g_signal = sig;
}

struct sigaction g_old_int, g_old_term;

}  // namespace

QuitSignal::QuitSignal() {
    g_signal = 0;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &g_old_int);
    sigaction(SIGTERM, &sa, &g_old_term);
}

QuitSignal::~QuitSignal() {
    sigaction(SIGINT, &g_old_int, nullptr);
    sigaction(SIGTERM, &g_old_term, nullptr);
}

int QuitSignal::received() const {
    return g_signal;
}

}  // namespace app
