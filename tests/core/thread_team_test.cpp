#include "core/thread_team.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST(thread_team, runs_every_part_of_every_job_exactly_once) {
    // Many short jobs one after the other: a worker that took a part of an old job must never
    // run it again, or one of the new job, with the old job's numbers.
    for (const int size : {1, 2, 3, 5}) {
        ThreadTeam team(size);
        EXPECT_EQ(team.size(), size);
        for (const int parts : {0, 1, 2, 3, 7, 64}) {
            std::vector<std::atomic<int>> runs(static_cast<std::size_t>(parts) * 500);
            for (int job = 0; job < 500; ++job)
                team.run(parts, [&](int p) { runs[static_cast<std::size_t>(job * parts + p)].fetch_add(1); });
            for (std::size_t i = 0; i < runs.size(); ++i)
                ASSERT_EQ(runs[i].load(), 1) << size << " " << parts << " " << i;
        }
    }
}

TEST(thread_team, what_the_workers_write_is_seen_by_the_caller_after_the_job) {
    ThreadTeam team(3);
    std::vector<long> sums(3, 0);
    // Parts long enough that the workers, polling for jobs, take some of them; each job adds to
    // what the previous ones wrote, whichever thread did the part then.
    for (int job = 0; job < 200; ++job)
        team.run(3, [&](int p) {
            long s = 0;
            for (long i = 0; i < 20000; ++i) s += i % (p + 2);
            sums[static_cast<std::size_t>(p)] += s;
        });
    for (int p = 0; p < 3; ++p) {
        long s = 0;
        for (long i = 0; i < 20000; ++i) s += i % (p + 2);
        EXPECT_EQ(sums[static_cast<std::size_t>(p)], 200 * s);
    }
}

TEST(thread_team, a_team_of_one_runs_the_parts_in_order_on_the_caller) {
    ThreadTeam team(1);
    std::vector<int> order;
    const std::thread::id caller = std::this_thread::get_id();
    team.run(4, [&](int p) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        order.push_back(p);
    });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(thread_team, a_team_wakes_after_its_workers_have_gone_to_sleep) {
    ThreadTeam team(2);
    std::atomic<int> n{0};
    team.run(2, [&](int) { n.fetch_add(1); });
    // Long enough for the worker to stop polling and wait on the condition.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    team.run(2, [&](int) { n.fetch_add(1); });
    EXPECT_EQ(n.load(), 4);
}

TEST(available_cores, counts_at_least_one_processor) { EXPECT_GE(available_cores(), 1); }
