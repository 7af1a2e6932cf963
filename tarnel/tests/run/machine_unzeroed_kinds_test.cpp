// The output buffers the run machine leaves unzeroed: every kind that asks for it sets each element of its
// output on every successful path, short operands included, and a kind that leaves some never asks.

#include "tarnel/src/run/machine.h"
#include "tarnel/src/run/processor.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnel::run
{
namespace run_machine_unzeroed_kinds_test
{

template <std::size_t Kind> Processor plain()
{
    return Processor(Processor::Payload(std::in_place_index<Kind>));
}

struct KindCase
{
    Processor processor;
    bool writes_bool;
    bool whole;
};

using Mix = std::pair<std::string, std::vector<io::DataRef>>;

// Runs the processor over an output of sentinel bytes and reports the first element left with them.
std::optional<std::size_t> first_unset(const Processor& processor, const std::vector<io::DataRef>& inputs,
                                       bool writes_bool, std::size_t frames)
{
    constexpr std::uint32_t sentinel = 0x7FC00123u;
    constexpr unsigned char bool_sentinel = 0xAA;
    std::vector<float> floats(frames, std::bit_cast<float>(sentinel));
    std::unique_ptr<bool[]> bools(new bool[frames]);
    std::memset(bools.get(), bool_sentinel, frames);
    io::ElementSliceMut values = writes_bool ? io::ElementSliceMut::of(std::span<bool>(bools.get(), frames))
                                             : io::ElementSliceMut::of(std::span<float>(floats));
    std::vector<io::DataMut> outputs = {
        io::DataMut::stream(values, io::StreamDataShape::interleaved(1, frames))};
    Arena arena(1 << 10);
    RunContext context(arena, 1, 1);
    ProcessorCtx ctx{inputs, 0, frames, outputs, 0, frames};
    EXPECT_TRUE(processor.process(ctx, nullptr, context));
    const auto* bytes = reinterpret_cast<const unsigned char*>(bools.get());
    for (std::size_t i = 0; i < frames; ++i)
        if (writes_bool ? bytes[i] == bool_sentinel : std::bit_cast<std::uint32_t>(floats[i]) == sentinel)
            return i;
    return std::nullopt;
}

// Each kind that leaves its buffer unzeroed runs over the operand mixes it meets, single values, full runs
// and operands shorter than the output (a uniform of several channels), and must set every element.
TEST(MachineUnzeroedKinds, SetEveryOutputElement)
{
    constexpr std::size_t frames = 11;
    std::vector<float> ramp(frames), other(frames), single = {0.75f}, few = {1.0f, 0.0f, -2.0f};
    for (std::size_t i = 0; i < frames; ++i)
        ramp[i] = static_cast<float>(i) - 3.0f, other[i] = 2.0f - static_cast<float>(i) * 0.5f;
    io::DataRef a = io::DataRef::stream(io::ElementSlice::of(std::span<const float>(ramp)),
                                        io::StreamDataShape::interleaved(1, frames));
    io::DataRef b = io::DataRef::stream(io::ElementSlice::of(std::span<const float>(other)),
                                        io::StreamDataShape::interleaved(1, frames));
    io::DataRef u = io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(single)));
    io::DataRef s = io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(few)));
    // A fold's first operand sets the output's length (a short one stops), so only later operands are short.
    const std::vector<Mix> mixes = {
        {"no inputs", {}},         {"one value", {u}},
        {"two values", {u, u}},    {"one stream", {a}},
        {"stream, value", {a, u}}, {"value, stream", {u, a}},
        {"two streams", {a, b}},   {"streams and a value", {a, b, u}},
        {"stream, short", {a, s}}, {"value, short", {u, s}},
    };
    // The pair and unary maps and Clamp leave the elements past a short operand as they are, so their buffers
    // stay zeroed.
    const KindCase cases[] = {
        {plain<11>(), false, true},  {plain<22>(), false, true},  {plain<37>(), false, true},
        {plain<38>(), false, true},  {plain<6>(), true, true},    {plain<7>(), true, true},
        {plain<8>(), true, true},    {plain<31>(), true, true},   {plain<32>(), true, true},
        {plain<28>(), false, false}, {plain<33>(), true, false},  {plain<9>(), true, false},
        {plain<10>(), false, false}, {plain<14>(), false, false},
    };
    for (const KindCase& kind : cases)
    {
        SCOPED_TRACE(std::string(kind.processor.name()));
        EXPECT_EQ(whole_dense_outputs(kind.processor), kind.whole ? 1u : 0u);
        if (!kind.whole)
            continue;
        for (const auto& [name, inputs] : mixes)
        {
            SCOPED_TRACE(name);
            EXPECT_EQ(first_unset(kind.processor, inputs, kind.writes_bool, frames), std::nullopt);
        }
    }
}

} // namespace run_machine_unzeroed_kinds_test
} // namespace tarnel::run
