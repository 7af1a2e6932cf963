// One push and one pop of a control-ring command and of an update record through the move-only SPSC ring,
// against the record's bytes copied into a slot and out again: the two copies that a value passing through
// shared storage takes at least. Single-threaded: the cost of the moves and the slot emptying, not of cache
// traffic between cores.

#include "corvane/src/run/commands.h"
#include "corvane/src/run/updates.h"
#include "wobrix/src/core/spsc_ring.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>

namespace run_bench
{

using corvane::run::AtomValue;
using corvane::run::RunnerCommand;
using corvane::run::RunnerUpdate;
using corvane::run::VoiceCommand;

template <std::size_t Bytes> void memcpy_baseline(benchmark::State& state)
{
    std::array<std::byte, Bytes> from{};
    std::array<std::byte, Bytes> slot{};
    std::array<std::byte, Bytes> to{};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(from.data());
        std::memcpy(slot.data(), from.data(), Bytes);
        benchmark::DoNotOptimize(slot.data());
        std::memcpy(to.data(), slot.data(), Bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// `same` says whether the record that came out is the one that went in.
template <class Record, class Same> void push_and_pop(benchmark::State& state, Record record, Same same)
{
    auto [producer, consumer] = wobrix::core::make_spsc_ring<Record>(512);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&record);
        const bool pushed = producer.push(std::move(record));
        const bool popped = consumer.pop(record);
        benchmark::DoNotOptimize(pushed && popped);
        benchmark::ClobberMemory();
    }
    if (!same(record))
        state.SkipWithError("the record changed on its way through the ring");
    state.SetItemsProcessed(state.iterations());
}

void BM_command_baseline(benchmark::State& state)
{
    memcpy_baseline<sizeof(RunnerCommand)>(state);
}

void BM_command(benchmark::State& state)
{
    push_and_pop(
        state, RunnerCommand(VoiceCommand(corvane::run::voice_commands::SetParam{AtomValue::f32(0.5f), 7})),
        [](RunnerCommand& command)
        {
            const auto* voice = std::get_if<VoiceCommand>(&command.variant());
            const auto* set = voice == nullptr
                                  ? nullptr
                                  : std::get_if<corvane::run::voice_commands::SetParam>(&voice->variant());
            return set != nullptr && set->parameter_id == 7 && set->value == AtomValue::f32(0.5f);
        });
}

void BM_update_baseline(benchmark::State& state)
{
    memcpy_baseline<sizeof(RunnerUpdate)>(state);
}

void BM_update(benchmark::State& state)
{
    corvane::run::updates::EventPart part;
    part.kind = corvane::run::EventPartKind::first_with_atoms;
    part.payload_word_count = 32;
    push_and_pop(state, RunnerUpdate(part),
                 [](RunnerUpdate& update)
                 {
                     const auto* out = update.get_if<corvane::run::updates::EventPart>();
                     return out != nullptr && out->kind == corvane::run::EventPartKind::first_with_atoms &&
                            out->payload_word_count == 32;
                 });
}

BENCHMARK(BM_command_baseline);
BENCHMARK(BM_command);
BENCHMARK(BM_update_baseline);
BENCHMARK(BM_update);

} // namespace run_bench
