// Handing work to the state thread: a job sent through the job channel and run by the job loop on another
// thread, against a plain mutex-guarded queue of std::function drained by a thread of the same shape.

#include "backend/bench/bench_back_end.h"
#include "backend/src/vessik/handle.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace state_thread_bench
{

// Sends `state.range(0)` jobs per iteration, then waits until the last has run.
void BM_job_hand_over_baseline(benchmark::State& state)
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> queue;
    bool stop = false;
    long ran = 0;
    std::thread runner(
        [&]
        {
            std::unique_lock lock(mutex);
            for (;;)
            {
                changed.wait(lock, [&] { return stop || !queue.empty(); });
                if (queue.empty())
                    return;
                std::function<void()> job = std::move(queue.front());
                queue.pop_front();
                lock.unlock();
                job();
                lock.lock();
            }
        });
    std::mutex done_mutex;
    std::condition_variable done;
    long wanted = 0;
    for (auto _ : state)
    {
        wanted += state.range(0);
        for (long i = 0; i < state.range(0); ++i)
        {
            {
                std::lock_guard lock(mutex);
                queue.emplace_back(
                    [&]
                    {
                        std::lock_guard done_lock(done_mutex);
                        if (++ran == wanted)
                            done.notify_one();
                    });
            }
            changed.notify_one();
        }
        std::unique_lock done_lock(done_mutex);
        done.wait(done_lock, [&] { return ran == wanted; });
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    changed.notify_one();
    runner.join();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_job_hand_over(benchmark::State& state)
{
    backend::vessik::SpawnedStateThread spawned =
        backend::vessik::spawn_state_thread(backend_bench::bench_start_arguments());
    std::mutex done_mutex;
    std::condition_variable done;
    long ran = 0;
    long wanted = 0;
    for (auto _ : state)
    {
        wanted += state.range(0);
        for (long i = 0; i < state.range(0); ++i)
            (void)spawned.handle.job_sender.send(backend::vessik::Job(
                [&](backend::vessik::Vessik&)
                {
                    std::lock_guard done_lock(done_mutex);
                    if (++ran == wanted)
                        done.notify_one();
                }));
        std::unique_lock done_lock(done_mutex);
        done.wait(done_lock, [&] { return ran == wanted; });
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_job_hand_over_baseline)->Arg(1)->Arg(64)->UseRealTime();
BENCHMARK(BM_job_hand_over)->Arg(1)->Arg(64)->UseRealTime();

} // namespace state_thread_bench
