#include "core/thread_team.hpp"

#include <sched.h>

#include <system_error>

namespace {

// How long an idle worker polls for the next job before it sleeps, in pause instructions (some
// tens of nanoseconds each): about 100 microseconds, several integrator steps of a run. The
// conduction hands out a job every few microseconds, so a worker sleeps only between steps that
// have other work in between (month ends, the result file) or when the machine is busy.
constexpr int kWorkerPolls = 4000;
// How long the caller polls for the last parts of a job before it lets other threads run
// between polls: a worker that was descheduled in the middle of a part may need this core.
constexpr int kCallerPolls = 2000;

inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

constexpr std::uint64_t kPartBits = 16;
constexpr std::uint64_t kPartMask = (std::uint64_t{1} << kPartBits) - 1;
constexpr std::uint64_t kOnePart = std::uint64_t{1} << kPartBits;

int next_part(std::uint64_t ticket) { return static_cast<int>((ticket >> kPartBits) & kPartMask); }
int part_count(std::uint64_t ticket) { return static_cast<int>(ticket & kPartMask); }

}  // namespace

ThreadTeam::ThreadTeam(int size) {
    // A system that cannot start another thread leaves a smaller team: the run goes on with
    // the threads it has.
    try {
        for (int i = 1; i < size; ++i) workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
    }
}

ThreadTeam::~ThreadTeam() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_.store(true);
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

bool ThreadTeam::take_part(int& index, std::uint64_t& t) {
    t = ticket_.load(std::memory_order_acquire);
    for (;;) {
        index = next_part(t);
        if (index >= part_count(t)) return false;
        if (ticket_.compare_exchange_weak(t, t + kOnePart, std::memory_order_acq_rel, std::memory_order_acquire))
            return true;
    }
}

std::uint64_t ThreadTeam::do_parts() {
    int index = 0;
    std::uint64_t ticket = 0;
    while (take_part(index, ticket)) {
        // The job's call and context were written before its ticket was announced, and stay
        // until every part of it is done, this one included.
        call_(context_, index);
        done_.fetch_add(1, std::memory_order_release);
    }
    return ticket;
}

void ThreadTeam::run_parts(int parts, void (*call)(void*, int), void* context) {
    call_ = call;
    context_ = context;
    done_.store(0, std::memory_order_relaxed);
    ++generation_;
    const std::uint64_t ticket = (std::uint64_t{generation_} << 32) | static_cast<std::uint64_t>(parts);
    // Sequentially consistent, like the sleepers' count below: either a worker about to sleep
    // sees the new ticket, or this thread sees it among the sleepers and wakes it.
    ticket_.store(ticket);
    if (sleepers_.load() > 0) {
        { const std::lock_guard<std::mutex> lock(mutex_); }
        wake_.notify_all();
    }
    do_parts();
    for (int polls = 0; done_.load(std::memory_order_acquire) != parts; ++polls) {
        if (polls < kCallerPolls)
            spin_pause();
        else
            sched_yield();
    }
}

void ThreadTeam::work() {
    for (;;) {
        // The ticket with no part left: the next job comes with another one.
        const std::uint64_t seen = do_parts();
        // Wait for the next job: poll a while, then sleep until the caller announces one.
        int polls = 0;
        while (ticket_.load(std::memory_order_acquire) == seen && !stop_.load(std::memory_order_relaxed) &&
               polls < kWorkerPolls) {
            spin_pause();
            ++polls;
        }
        if (polls == kWorkerPolls) {
            std::unique_lock<std::mutex> lock(mutex_);
            sleepers_.fetch_add(1);
            wake_.wait(lock, [&] { return ticket_.load() != seen || stop_.load(); });
            sleepers_.fetch_sub(1);
        }
        if (stop_.load()) return;
    }
}

int available_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}
