// The cost of one mutation and its notification against a plain loop that changes the value and calls the
// same subscribers from a vector, for a few subscriber counts. Single-threaded.

#include "brenloc/src/store/store.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace store_bench
{

using IntStore = brenloc::store::Store<long, long>;

void BM_store_mutate_baseline(benchmark::State& state)
{
    long value = 0;
    long seen = 0;
    std::vector<std::function<void(const long&, const long&)>> subscribers;
    for (int i = 0; i < state.range(0); ++i)
        subscribers.emplace_back([&seen](const long& v, const long& change) { seen += v + change; });
    for (auto _ : state)
    {
        long change = ++value;
        for (auto& subscriber : subscribers)
            subscriber(value, change);
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_store_mutate(benchmark::State& state)
{
    IntStore store = IntStore::create("bench::Value", 0);
    long seen = 0;
    std::vector<brenloc::store::Subscription> subscriptions;
    for (int i = 0; i < state.range(0); ++i)
        subscriptions.push_back(
            store.subscribe([&seen](const long& v, const long& change) { seen += v + change; }));
    for (auto _ : state)
    {
        auto outcome = store.mutate([](long& v) -> base::Result<long> { return ++v; });
        benchmark::DoNotOptimize(outcome);
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_store_mutate_baseline)->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(BM_store_mutate)->Arg(1)->Arg(4)->Arg(16);

} // namespace store_bench
