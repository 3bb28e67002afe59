#pragma once
// A small team of threads that lives for the whole run and shares out one job at a time. A job
// is cut into parts; every member, the calling thread included, takes the next part nobody has
// taken until none is left, and the caller returns when every part is done. A member that the
// machine does not schedule in time simply takes no part: the others do its share.
//
// The conduction hands the team several jobs per integrator step, each of some microseconds, so
// the hand-over must cost far less than that: a job is announced by one atomic store, idle
// workers poll for it for a while before they sleep, and the caller polls for the end of the
// job. A team of one starts no thread and runs the parts in a plain loop.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

class ThreadTeam {
public:
    // The most parts one job can be cut into.
    static constexpr int kMaxParts = 0xffff;

    // A team of `size` threads in all: the caller and size - 1 workers (none for size <= 1), or
    // fewer when the system cannot start that many.
    explicit ThreadTeam(int size);
    ~ThreadTeam();
    ThreadTeam(const ThreadTeam&) = delete;
    ThreadTeam& operator=(const ThreadTeam&) = delete;

    int size() const { return static_cast<int>(workers_.size()) + 1; }

    // Runs part(p) once for every p = 0..parts-1 (parts <= kMaxParts) and returns when all are
    // done. Which thread runs which part is not fixed, so the parts must not depend on it; they
    // may run at the same time and must write to places of their own.
    template <class F>
    void run(int parts, F&& part) {
        if (parts <= 1 || workers_.empty()) {
            for (int p = 0; p < parts; ++p) part(p);
            return;
        }
        using Part = std::remove_reference_t<F>;
        run_parts(
            parts, [](void* f, int p) { (*static_cast<Part*>(f))(p); }, static_cast<void*>(&part));
    }

private:
    void run_parts(int parts, void (*call)(void*, int), void* context);
    // Takes the next part of the job announced in `ticket_`, if one is left: true and its index;
    // otherwise false with the ticket that had none left.
    bool take_part(int& index, std::uint64_t& ticket);
    // Runs parts of the current job while there are any; returns the ticket that had none left.
    std::uint64_t do_parts();
    void work();

    // The job in hand: generation (bits 32-63), next part to take (16-31), number of parts (0-15).
    // A worker can only take a part of the job it read; a new job has a new generation.
    alignas(64) std::atomic<std::uint64_t> ticket_{0};
    alignas(64) std::atomic<int> done_{0};  // parts of the current job finished
    alignas(64) void (*call_)(void*, int) = nullptr;
    void* context_ = nullptr;
    std::uint32_t generation_ = 0;

    // Workers that have stopped polling wait here for the next job.
    alignas(64) std::atomic<int> sleepers_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::thread> workers_;
};

// The number of processors this process may run on (at least 1).
int available_cores();
