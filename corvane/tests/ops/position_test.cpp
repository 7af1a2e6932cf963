// Position: minus the distance until the distance comes within the head, then a count that latches, holds
// while the condition fails and starts over after a reset, independent of how the frames are split into
// blocks.

#include "corvane/src/ops/position.h"
#include "corvane/tests/ops/harness.h"

#include <gtest/gtest.h>

#include <limits>

namespace ops_position_test
{

using namespace corvane_test;
namespace ops = tarnel::ops;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

Processor position(float rate = 48000.0f)
{
    return processor_of(ops::Operator(ops::Position{}), rate);
}

class Position : public testing::Test
{
protected:
    void SetUp() override { install_test_engine_kinds(); }
};

// Distance a, head b and the output, frame by frame; `reset` resets the state before the frame.
struct Frame
{
    float a, b;
    double out;
    bool reset = false;
};

const std::vector<Frame>& hand_table()
{
    static const std::vector<Frame> frames = {
        {100, 50, -100},                                     // far away: minus the distance, not started
        {100, 50, -100}, {40, 50, -40},                      // within the head: latches at -40
        {39, 50, -39},                                       // counting
        {38, 50, -38},   {60, 50, -37},                      // condition false: holds
        {60, 50, -37},   {nan, 50, -37},                     // NaN compares false: holds
        {0, nan, -37},   {0, 50, -37},                       // counting again
        {-1, 50, -36},   {70, 50, -70, true},                // reset: minus the distance again
        {45, 50, -45},   {44, 50, -44},       {44, 40, -43}, // holds
        {10, 40, -43},   {10, 40, -42},
    };
    return frames;
}

// Runs the table's frames in blocks of `block`, resetting where it says; the outputs in order.
std::vector<double> run_table(float rate, std::size_t block)
{
    const std::vector<Frame>& table = hand_table();
    HostStream<float> a(1, table.size());
    HostStream<float> b(1, table.size());
    for (std::size_t f = 0; f < table.size(); ++f)
    {
        a.values[f] = table[f].a;
        b.values[f] = table[f].b;
    }
    HostStream<double> out(1, table.size());
    std::vector<DataRef> inputs{a.ref(), b.ref()};
    std::vector<DataMut> outputs{out.mut()};
    ProcessorRun run(position(rate), rate);
    std::size_t start = 0;
    while (start < table.size())
    {
        if (table[start].reset)
            run.state()->reset();
        // A block ends early at the next reset, as a ResetState stage runs between blocks.
        std::size_t end = std::min(table.size(), start + block);
        for (std::size_t f = start + 1; f < end; ++f)
            if (table[f].reset)
                end = f;
        EXPECT_TRUE(run.block(inputs, outputs, start, end));
        start = end;
    }
    return out.values;
}

TEST_F(Position, MatchesTheHandTableInEveryBlockSplit)
{
    std::vector<double> expected;
    for (const Frame& frame : hand_table())
        expected.push_back(frame.out);
    for_each_rate_and_block([&](float rate, std::size_t block)
                            { EXPECT_EQ(run_table(rate, block), expected); });
}

TEST_F(Position, UniformAndStreamInputsAgree)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            std::size_t frames = 2 * block + 5;
            HostStream<double> from_uniform(1, frames);
            HostStream<double> from_stream(1, frames);
            HostStream<float> a(1, frames, 12.0f);
            HostStream<float> b(1, frames, 30.0f);
            std::vector<float> distance{12.0f};
            std::vector<float> head{30.0f};
            std::vector<DataRef> uniform{uniform_ref(distance), uniform_ref(head)};
            std::vector<DataRef> stream{a.ref(), b.ref()};
            std::vector<DataMut> out_uniform{from_uniform.mut()};
            std::vector<DataMut> out_stream{from_stream.mut()};
            ProcessorRun first(position(rate), rate);
            ProcessorRun second(position(rate), rate);
            ASSERT_TRUE(first.run(uniform, out_uniform, frames, block));
            ASSERT_TRUE(second.run(stream, out_stream, frames, block));
            EXPECT_EQ(from_uniform.values, from_stream.values);
            EXPECT_EQ(from_stream.values.front(), -12.0);
            EXPECT_EQ(from_stream.values.back(), -12.0 + static_cast<double>(frames - 1));
        });
}

TEST_F(Position, ResetStateStartsOverAtZero)
{
    ProcessorRun run(position());
    auto& state = *static_cast<corvane::ops::PositionState*>(run.state());
    state.position = 17;
    state.started = true;
    run.state()->reset();
    EXPECT_EQ(state.position, 0.0);
    EXPECT_FALSE(state.started);
}

} // namespace ops_position_test
