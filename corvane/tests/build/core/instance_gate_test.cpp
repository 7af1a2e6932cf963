// A parent gating a fake child, lowered, compiled and run at two rates over several block patterns: the
// pending values before the head starts, the child's values from that block on, the started and lifecycle
// cells, the lifecycle reports and the head function's calls.

#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/tests/build/core/support/gate_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace build_core_instance_gate_test
{

using namespace corvane::build::core;
using corvane::build::HeadDuration;
using corvane::document::InstanceId;
using corvane_test::gate_head_function;
using corvane_test::gate_parent_function;
using corvane_test::OutputKind;

// Each case pairs one kind of head with a child script, and the test checks a compiled parent and
// child against expectations worked out in plain C++. The distance to the body starts at 1500 and
// falls by one a frame; the gate opens at the first frame where it is no more than the head
// length. That frame's block then decides when the child's outputs, the cells, the head calls and
// the reports are expected to change, so a change to head_frames or to the scripted distance moves
// them together.
constexpr float f32_max = std::numeric_limits<float>::max();
constexpr std::int64_t parent_key = 0x7123456789abcdefll;
constexpr float head_seconds = corvane_test::gate_head_seconds;

enum class Head
{
    zero,
    fixed,
    bounded,
    unbounded,
};

struct GateCase
{
    const char* name;
    Head head;
    // Read only for Head::fixed; the other cases leave it at 0.
    double fixed_seconds;
    // In seconds like fixed_seconds. It matters only for Head::bounded, where it limits how early
    // the head function is asked.
    double bound;
    corvane_test::ChildScript script;

    // GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
    // struct's raw bytes.
    friend void PrintTo(const GateCase& c, std::ostream* out) { *out << c.name; }
};

const InstanceId child_instance = corvane_test::instance_with(0xf1e2d3c4b5a69788ull, 0x8899aabbccddeeffull);

HeadDuration head_of(const GateCase& c)
{
    switch (c.head)
    {
    case Head::zero:
        return HeadDuration{HeadDuration::Zero{}};
    case Head::fixed:
        return HeadDuration{HeadDuration::Fixed{c.fixed_seconds}};
    case Head::bounded:
        return HeadDuration{HeadDuration::Bounded{c.bound, {0}, gate_head_function}};
    case Head::unbounded:
        return HeadDuration{HeadDuration::Unbounded{{0}, gate_head_function}};
    }
    // Reached only if head holds a value outside the enumerators.
    return {};
}

// What the test expects the head length in frames to be, computed as the run does in f32.
float head_frames(const GateCase& c, float rate)
{
    switch (c.head)
    {
    case Head::zero:
        return 0.0f;
    case Head::fixed:
        return seconds_to_f32(c.fixed_seconds) * rate;
    // Bounded and unbounded heads share one length. The bound is not applied to it; the test uses
    // the bound only to work out when the head function is asked.
    default:
        return head_seconds * rate;
    }
}

class InstanceGate : public testing::TestWithParam<GateCase>
{
};

TEST_P(InstanceGate, WaitsForTheHeadStartThenRunsAndReports)
{
    const GateCase& c = GetParam();
    const std::size_t frames = 2560;
    for (float rate : {48000.0f, 44100.0f})
    {
        // The rate goes into the compile, so each rate needs its own module, while the block
        // patterns below share it.
        std::optional<corvane_test::CompiledModule> compiled =
            corvane_test::compile_gate(head_of(c), c.script, child_instance, rate);
        ASSERT_TRUE(compiled);
        corvane_test::CoreRunSetting setting;
        setting.sample_rate = rate;
        setting.body_dist = 1500.0f;
        setting.instance_key = parent_key;
        const float head = head_frames(c, rate);
        const float bound = seconds_to_f32(c.bound) * rate;
        auto distance = [&](std::size_t frame) { return setting.body_dist - static_cast<float>(frame); };
        std::size_t fire = 0;
        // With Fixed at 48000 the head is about 590.4 frames, so fire is 910 (distance 590); at
        // 44100 it is about 542.4 and fire is 958. The negated <= means a NaN head never matches
        // and trips the assertion below.
        while (fire < frames && !(distance(fire) <= head))
            ++fire;
        ASSERT_LT(fire, frames);
        for (const std::vector<std::size_t>& blocks : corvane_test::block_patterns(frames))
        {
            SCOPED_TRACE(testing::Message() << "rate " << rate << ", first block " << blocks[0]);
            const corvane_test::CoreRun run = compiled->run(gate_parent_function,
                                                            {{OutputKind::Kind::f32_stream, 1},
                                                             {OutputKind::Kind::i32_uniform, 1},
                                                             {OutputKind::Kind::f32_stream, 1},
                                                             {OutputKind::Kind::i32_uniform, 1},
                                                             {OutputKind::Kind::i32_uniform, 1}},
                                                            blocks, setting);
            ASSERT_TRUE(run.ok);
            const std::size_t fire_block = run.block_of(fire);
            std::optional<std::size_t> end_block;
            std::size_t head_calls = 0;
            for (std::size_t b = 0; b < blocks.size(); ++b)
            {
                const std::size_t start = run.block_starts[b];
                const std::size_t end = start + blocks[b];
                // The gate works by whole blocks: the block that holds the fire frame runs the
                // child from its first frame, even for the frames before fire.
                const bool running = b >= fire_block;
                // The end is judged at the block's first frame. An end_at of -500 is reached at
                // frame 2000, so a block starting at 1999 does not end the child and the next one
                // does.
                const bool child_ends = running && distance(start) <= c.script.end_at;
                if (child_ends && !end_block)
                    end_block = b;
                // 2 covers both a closed gate and a child that has not ended; 0 appears only once
                // the child has ended.
                ASSERT_EQ(run.uniforms[1][b], running ? (child_ends ? 0 : 2) : 2) << "block " << b;
                ASSERT_EQ(run.uniforms[3][b], running ? 1 : 0) << "block " << b;
                // Stays at 2 because end_block is kept once set. A child that ends in its first
                // block goes from 0 straight to 2.
                ASSERT_EQ(run.uniforms[4][b], !running ? 0 : end_block ? 2 : 1) << "block " << b;
                for (std::size_t f = start; f < end; ++f)
                {
                    // What is left of the body, floored at 0. With a body_length of 300, frame
                    // 1600 gives -100 + 300 = 200, and frames from 1800 on give 0.
                    const float tail = running ? std::max(distance(f) + c.script.body_length, 0.0f) : f32_max;
                    ASSERT_EQ(run.streams[0][f], tail) << "frame " << f;
                    ASSERT_EQ(run.streams[2][f], running ? head_seconds - distance(f) : 0.0f)
                        << "frame " << f;
                }
                // The head function is asked only before the child starts, and with a bound only once the
                // distance has come within it.
                const bool asks =
                    (c.head == Head::unbounded || (c.head == Head::bounded && distance(end - 1) <= bound)) &&
                    b <= fire_block;
                // For the Bounded case at 48000 the bound is about 960 frames, so the first block
                // to ask is the one that reaches about frame 540.
                head_calls += asks ? 1 : 0;
                std::size_t calls_here = 0;
                for (const corvane_test::RunEvent& event : run.events)
                    if (event.block == b && event.code == corvane_test::head_call_event)
                    {
                        ++calls_here;
                        // The payload is the number of calls so far, counted from 1, so a call
                        // lost or repeated in an earlier block shows here too.
                        EXPECT_EQ(event.payload, static_cast<std::int64_t>(head_calls));
                    }
                ASSERT_EQ(calls_here, asks ? 1u : 0u) << "block " << b;
            }

            std::vector<const corvane_test::RunEvent*> reports;
            for (const corvane_test::RunEvent& event : run.events)
            {
                if (event.code == 0 || event.code == 1)
                    reports.push_back(&event);
                // Unsigned, so the product and sum wrap modulo 2^64 where signed arithmetic would
                // overflow. The child and the head function are expected to see this same key.
                const std::uint64_t expected_key =
                    static_cast<std::uint64_t>(parent_key) * instance_key_multiplier +
                    folded_instance_id(child_instance);
                if (event.code == corvane_test::child_key_event || event.code == corvane_test::head_key_event)
                {
                    EXPECT_EQ(static_cast<std::uint64_t>(*event.payload), expected_key);
                }
            }
            // One report for the start and, if the child ended within the run, one for the end.
            // Both can fall in the same block, as in EndsInItsFirstBlock.
            ASSERT_EQ(reports.size(), end_block ? 2u : 1u);
            EXPECT_EQ(reports[0]->code, 0);
            EXPECT_EQ(reports[0]->block, fire_block);
            if (end_block)
            {
                EXPECT_EQ(reports[1]->code, 1);
                EXPECT_EQ(reports[1]->block, *end_block);
            }
            for (const corvane_test::RunEvent* report : reports)
            {
                ASSERT_EQ(report->path.size(), 1u);
                EXPECT_EQ(report->path[0].kind, instance_origin_kind);
                EXPECT_EQ(report->path[0].identifier, child_instance.uuid.bytes());
                EXPECT_EQ(report->call_depth, 0u);
            }
        }
    }
}

// The lambda's names become part of the test names, so GoogleTest needs them unique and
// alphanumeric. An end_at of 1e9 is met at every distance in the run and -1e9 at none.
INSTANTIATE_TEST_SUITE_P(
    Heads, InstanceGate,
    testing::Values(GateCase{"Zero", Head::zero, 0.0, 0.0, {300.0f, -500.0f}},
                    GateCase{"Fixed", Head::fixed, 0.0123, 0.0, {300.0f, -500.0f}},
                    GateCase{"Bounded", Head::bounded, 0.0, 0.02, {300.0f, -500.0f}},
                    GateCase{"Unbounded", Head::unbounded, 0.0, 0.0, {300.0f, -500.0f}},
                    GateCase{"EndsInItsFirstBlock", Head::fixed, 0.0123, 0.0, {0.0f, 1.0e9f}},
                    GateCase{"NeverEnds", Head::zero, 0.0, 0.0, {300.0f, -1.0e9f}}),
    [](const testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

} // namespace build_core_instance_gate_test
