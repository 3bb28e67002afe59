/*
 * Blocks the stop signals for the calling thread during the object's life and can look for pending
 * ones without consuming them.
 */
#include "core/held_stop_signals.hpp"

#include <pthread.h>

namespace held_signals {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kStopSignals) sigaddset(&set, s);
    return set;
}

}  // namespace

HeldStopSignals::HeldStopSignals() {
    const sigset_t set = stop_signals();
    pthread_sigmask(SIG_BLOCK, &set, &earlier_);
}

// Puts back the whole saved mask instead of unblocking the four signals, so an inner guard leaves
// an outer one's block in place.
HeldStopSignals::~HeldStopSignals() { pthread_sigmask(SIG_SETMASK, &earlier_, nullptr); }

bool HeldStopSignals::arrived() const {
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) != 0) return false;
    for (const int s : kStopSignals)
        if (sigismember(&pending, s) == 1) return true;
    return false;
}

}  // namespace held_signals
