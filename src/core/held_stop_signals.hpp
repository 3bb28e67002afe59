#pragma once
// Holding back the signals with which a user or a batch system stops a program (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT) while a set of files changes together. A signal that arrives meanwhile stays
// pending: the writer can ask whether one came and give up before anything is replaced, and it
// is delivered, with its usual effect, once the guard goes. SIGKILL cannot be held back.
#include <signal.h>

namespace held_signals {

class HeldStopSignals {
public:
    // Blocks the stop signals in the calling thread.
    HeldStopSignals();
    // Restores the thread's earlier signal mask, which delivers a stop signal that came meanwhile
    // (unless the caller held it back already).
    ~HeldStopSignals();
    HeldStopSignals(const HeldStopSignals&) = delete;
    HeldStopSignals& operator=(const HeldStopSignals&) = delete;

    // True when a stop signal is pending: the program was asked to stop.
    bool arrived() const;

private:
    sigset_t earlier_{};
};

}  // namespace held_signals
