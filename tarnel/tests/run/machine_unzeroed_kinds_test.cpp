// The output buffers the run machine leaves unzeroed: every kind that asks for it sets each element of its
// output on every successful path, and no other standard kind asks.

#include "tarnel/src/run/machine.h"
#include "tarnel/src/run/processor.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <utility>
#include <vector>

namespace tarnel::run
{
namespace run_machine_unzeroed_kinds_test
{

using data_type::Scalar;

template <std::size_t Kind> Processor plain()
{
    return Processor(Processor::Payload(std::in_place_index<Kind>));
}

// The kinds whose outputs are left unzeroed must set every element on every successful path: run each over an
// output of sentinel bits with the operand mixes a fold meets, and look for a sentinel left behind.
TEST(MachineUnzeroedKinds, SetEveryOutputElement)
{
    constexpr std::uint32_t sentinel = 0x7FC00123u;
    constexpr std::size_t frames = 11;
    std::vector<float> ramp(frames), other(frames), single = {0.75f};
    for (std::size_t i = 0; i < frames; ++i)
        ramp[i] = static_cast<float>(i) - 3.0f, other[i] = 2.0f - static_cast<float>(i) * 0.5f;
    io::DataRef a = io::DataRef::stream(io::ElementSlice::of(std::span<const float>(ramp)),
                                        io::StreamDataShape::interleaved(1, frames));
    io::DataRef b = io::DataRef::stream(io::ElementSlice::of(std::span<const float>(other)),
                                        io::StreamDataShape::interleaved(1, frames));
    io::DataRef u = io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(single)));
    const std::vector<std::pair<std::string, std::vector<io::DataRef>>> mixes = {
        {"no inputs", {}},         {"one value", {u}},
        {"two values", {u, u}},    {"one stream", {a}},
        {"stream, value", {a, u}}, {"value, stream", {u, a}},
        {"two streams", {a, b}},   {"streams and a value", {a, b, u}},
    };
    std::vector<std::string> unzeroed;
    // The folds, and a pair map and a unary map, whose short operands leave elements unset.
    const Processor processors[] = {plain<11>(), plain<22>(), plain<37>(),
                                    plain<38>(), plain<28>(), plain<10>()};
    for (const Processor& processor : processors)
    {
        if (!writes_whole_dense_output(processor))
            continue;
        unzeroed.emplace_back(processor.name());
        for (const auto& [name, inputs] : mixes)
        {
            SCOPED_TRACE(std::string(processor.name()) + ", " + name);
            std::vector<float> out(frames, std::bit_cast<float>(sentinel));
            std::vector<io::DataMut> outputs = {io::DataMut::stream(
                io::ElementSliceMut::of(std::span<float>(out)), io::StreamDataShape::interleaved(1, frames))};
            Arena arena(1 << 10);
            RunContext context(arena, 1, 1);
            ProcessorCtx ctx{inputs, 0, frames, outputs, 0, frames};
            ASSERT_TRUE(processor.process(ctx, nullptr, context));
            for (std::size_t i = 0; i < frames; ++i)
                EXPECT_NE(std::bit_cast<std::uint32_t>(out[i]), sentinel) << "element " << i;
        }
    }
    EXPECT_EQ(unzeroed, (std::vector<std::string>{"Add", "Mul", "Min", "Max"}));
}

} // namespace run_machine_unzeroed_kinds_test
} // namespace tarnel::run
