// The source processors (Constant, RandomBool, HashFloatUniform) and the per-thread random generator.
// Audio thread: the processors; any thread: the generator, each thread drawing from its own. The hash words
// of HashFloatUniform belong to the run's arena.

#include "tarnel/src/std/source.h"

#include "base/src/stop.h"
#include "tarnel/src/std/processor_messages.h"
#include "tarnel/src/std/processor_ports.h"
#include "tarnel/src/std/processors.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <span>

namespace tarnel::standard
{

namespace
{

// Constant-initialised and trivially destructible, so a thread's first touch runs no constructor and
// allocates nothing; only the seeding makes a system call.
struct ThreadGenerator
{
    SplitMix64 words{0};
    bool seeded = false;
};

constinit thread_local ThreadGenerator thread_generator;

std::uint64_t system_seed() noexcept
{
    std::uint64_t seed = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&seed);
    std::size_t filled = 0;
    while (filled < sizeof seed)
    {
        // Never waits: before the kernel's pool is ready this fails rather than blocks the audio thread.
        ssize_t got = ::getrandom(bytes + filled, sizeof seed - filled, GRND_NONBLOCK);
        if (got > 0)
            filled += static_cast<std::size_t>(got);
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    if (filled == sizeof seed)
        return seed;
    // No system randomness to be had: the clock and the thread's own address still give each thread and
    // each start its own sequence, which is all RandomBool promises.
    auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return SplitMix64::mix(ticks ^ reinterpret_cast<std::uintptr_t>(&thread_generator));
}

void seed_thread_generator() noexcept
{
    thread_generator.words = SplitMix64(system_seed());
    thread_generator.seeded = true;
}

// Folds one I64 input into the hash words: a single element into every word, otherwise element k into
// word k for as many as both have.
void mix_input(std::span<std::uint64_t> words, const run::io::DataRef& input) noexcept
{
    std::span<const std::int64_t> values;
    auto piecewise = input.as_piecewise<std::int64_t>();
    if (const auto* uniform = std::get_if<std::span<const std::int64_t>>(&piecewise))
        values = *uniform;
    else
    {
        const auto& stream = std::get<run::io::StreamDataRef<std::int64_t>>(piecewise);
        values = stream.values.first(std::min(stream.shape.checked_span(), stream.values.size()));
    }
    if (values.size() == 1)
    {
        auto v = static_cast<std::uint64_t>(values[0]);
        for (std::uint64_t& h : words)
            h = SplitMix64::mix(h ^ v);
        return;
    }
    std::size_t count = std::min(words.size(), values.size());
    for (std::size_t k = 0; k < count; ++k)
        words[k] = SplitMix64::mix(words[k] ^ static_cast<std::uint64_t>(values[k]));
}

} // namespace

void ThreadRandom::warm() noexcept
{
    if (!thread_generator.seeded)
        seed_thread_generator();
}

std::uint32_t ThreadRandom::next_u32() noexcept
{
    if (!thread_generator.seeded) [[unlikely]]
        seed_thread_generator();
    return static_cast<std::uint32_t>(thread_generator.words.next() >> 32);
}

run::RunResult constant(const data_type::Scalar& value, const run::ProcessorCtx& ctx) noexcept
{
    if (value.element_type() == data_type::PrimitiveType::unit)
        base::fatal_stop(processor_messages::constant_unit);
    run::io::DataMut output = ports::cut_output(ctx, 0);
    ports::dispatch_stored(value.element_type(), "Constant",
                           [&]<class T>(std::type_identity<T>)
                           {
                               std::span<T> flat = output.flat_mut<T>();
                               std::fill(flat.begin(), flat.end(), value.as<T>());
                           });
    return {};
}

run::RunResult random_bool(const run::ProcessorCtx& ctx) noexcept
{
    std::span<bool> flat = ports::cut_output(ctx, 0).flat_mut<bool>();
    for (bool& element : flat)
        element = (ThreadRandom::next_u32() >> 31) != 0;
    return {};
}

run::RunResult hash_float_uniform(const run::processors::HashFloatUniform& payload,
                                  const run::ProcessorCtx& ctx, run::Arena& arena) noexcept
{
    std::span<float> flat = ports::cut_output(ctx, 0).flat_mut<float>();
    // Reclaimed with the rest of the run's scratch when the arena is reset after the block.
    std::span<std::uint64_t> words = arena.allocate<std::uint64_t>(flat.size());
    std::fill(words.begin(), words.end(), SplitMix64::mix(payload.seed));
    for (std::size_t i = 0; i < ctx.inputs.size(); ++i)
        mix_input(words, ports::cut_input(ctx, i));
    for (std::size_t k = 0; k < flat.size(); ++k)
        flat[k] = hash_to_uniform(words[k], payload.low, payload.high);
    return {};
}

float hash_to_uniform(std::uint64_t h, float low, float high) noexcept
{
    // 24 bits convert to F32 exactly; -ffp-contract=off keeps the multiply and add separately rounded.
    float unit = static_cast<float>(h >> 40) * 0x1p-24f;
    return unit * (high - low) + low;
}

} // namespace tarnel::standard
