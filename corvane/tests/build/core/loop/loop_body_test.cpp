// The loop's pass in a harness loop, lowered, compiled and run at two rates over several block patterns,
// against a model of the iterations worked out in the test: which iterations play and in which slot, where
// the loop is vetoed, the counts read, the reports of each voice, the mixed output and the loop's tail.

#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/tests/build/core/loop/loop_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace build_core_loop_loop_body_test
{

using namespace corvane::build::core;
using corvane_test::LoopSetup;
using corvane_test::OutputKind;

constexpr float f32_max = std::numeric_limits<float>::max();
constexpr float body_dist = 400.0f;

struct LoopCase
{
    const char* name;
    LoopSetup setup;
    std::size_t frames;
    // Iterations the model must find, as a check on the case itself.
    std::size_t iterations;
    // Off where voices are cut when their slot is taken again, which the model does not follow.
    bool whole_voices = true;

    friend void PrintTo(const LoopCase& c, std::ostream* out) { *out << c.name; }
};

// What the loop should do, from the rules of a pass applied to the scripted child.
struct Model
{
    // Body start frame of each iteration that plays, and the frame it was started at.
    std::vector<std::int64_t> body_starts;
    std::vector<std::int64_t> started_at;
    std::optional<std::int64_t> veto;
    // Each count read: its frame and value.
    std::vector<std::pair<std::int64_t, std::int32_t>> reads;
};

Model model_of(const LoopSetup& setup, std::size_t frames)
{
    const std::int64_t body = setup.child.body;
    const std::int64_t head = setup.head_seconds ? setup.child.head : 0;
    auto distance = [](std::int64_t frame) { return body_dist - static_cast<float>(frame); };
    auto count_at = [&](std::int64_t frame)
    {
        std::int32_t count = *setup.count;
        if (setup.count_raised_below && distance(frame) <= *setup.count_raised_below)
            count += corvane_test::count_raise;
        return count;
    };
    Model model;
    auto test = [&](std::int64_t iteration, std::int64_t frame)
    {
        bool holds = !setup.condition_above || distance(frame) > *setup.condition_above;
        if (setup.condition_above && std::isnan(*setup.condition_above))
            holds = false;
        if (setup.count)
        {
            model.reads.emplace_back(frame, count_at(frame));
            holds = holds && iteration < count_at(frame);
        }
        return holds;
    };
    if (!test(0, 0))
    {
        model.veto = 0;
        return model;
    }
    model.body_starts.push_back(static_cast<std::int64_t>(body_dist));
    model.started_at.push_back(0);
    for (std::int64_t n = 0;; ++n)
    {
        const std::int64_t current = model.body_starts.back();
        const std::int64_t became_current = n == 0 ? 0 : current;
        // The next head starts where the current tail is within the head, but never before the pass's
        // position.
        const std::int64_t head_start = std::max(current + body - head, became_current);
        if (head_start >= static_cast<std::int64_t>(frames))
            break;
        const bool zero_length = current + body == became_current;
        if (!test(n + 1, head_start) || zero_length)
        {
            model.veto = head_start;
            break;
        }
        model.body_starts.push_back(current + body);
        model.started_at.push_back(head_start);
    }
    return model;
}

class LoopBody : public testing::TestWithParam<LoopCase>
{
};

TEST_P(LoopBody, PlaysIterationsInTheirSlotsUntilTheVeto)
{
    const LoopCase& c = GetParam();
    const corvane_test::LoopChildScript& child = c.setup.child;
    const Model model = model_of(c.setup, c.frames);
    ASSERT_EQ(model.body_starts.size(), c.iterations);
    const auto instance = corvane_test::loop_child_instance();
    for (float rate : {48000.0f, 44100.0f})
    {
        LoopSetup setup = c.setup;
        if (setup.head_seconds)
            setup.head_seconds = static_cast<double>(child.head) / rate;
        std::optional<corvane_test::CompiledModule> compiled = corvane_test::compile_loop(setup, rate);
        ASSERT_TRUE(compiled);
        corvane_test::CoreRunSetting setting;
        setting.sample_rate = rate;
        setting.body_dist = body_dist;
        const OutputKind stream{OutputKind::Kind::f32_stream, 1};
        const OutputKind uniform{OutputKind::Kind::i32_uniform, 1};
        for (const std::vector<std::size_t>& blocks : corvane_test::block_patterns(c.frames))
        {
            SCOPED_TRACE(testing::Message() << "rate " << rate << ", first block " << blocks[0]);
            const corvane_test::CoreRun run =
                compiled->run(corvane_test::loop_function,
                              {stream, uniform, stream, uniform, uniform, uniform}, blocks, setting);
            ASSERT_TRUE(run.ok);

            // Reports: each iteration starts in slot n mod 3 in the block of its start, and each voice ends
            // at most once, after it started and before its slot starts another.
            std::map<std::uint32_t, std::vector<std::int32_t>> by_slot;
            std::size_t started = 0;
            for (const corvane_test::RunEvent& event : run.events)
            {
                if (event.code != 0 && event.code != 1)
                    continue;
                ASSERT_EQ(event.path.size(), 1u);
                EXPECT_EQ(event.path[0].kind, loop_slot_origin_kind);
                EXPECT_EQ(event.path[0].identifier, instance.uuid.bytes());
                EXPECT_EQ(event.call_depth, 0u);
                const std::uint32_t slot = event.path[0].index;
                std::vector<std::int32_t>& codes = by_slot[slot];
                EXPECT_NE(codes.empty() ? 1 : codes.back(), event.code) << "slot " << slot;
                codes.push_back(event.code);
                if (event.code == 0)
                {
                    ASSERT_LT(started, model.started_at.size());
                    EXPECT_EQ(slot, started % 3);
                    EXPECT_EQ(event.block, run.block_of(static_cast<std::size_t>(model.started_at[started])))
                        << "iteration " << started;
                    ++started;
                }
            }
            EXPECT_EQ(started, model.body_starts.size());
            // A voice past its sound has ended by the first block that starts after it.
            for (std::size_t n = 0; n < model.body_starts.size(); ++n)
            {
                const std::int64_t end = model.body_starts[n] + child.body + child.tail;
                const std::size_t reuse = n + 3;
                if (end < static_cast<std::int64_t>(run.block_starts.back()) &&
                    reuse >= model.body_starts.size())
                {
                    const std::vector<std::int32_t>& codes = by_slot[static_cast<std::uint32_t>(n % 3)];
                    EXPECT_TRUE(!codes.empty() && codes.back() == 1) << "iteration " << n;
                }
            }

            if (!c.whole_voices)
                continue;
            // The loop's output: every iteration's sound from its head to the end of its tail, summed.
            const std::int64_t head = setup.head_seconds ? child.head : 0;
            std::vector<float> expected(c.frames, 0.0f);
            for (std::int64_t b : model.body_starts)
                for (std::int64_t f = std::max<std::int64_t>(b - head, 0);
                     f <
                     std::min<std::int64_t>(b + child.body + child.tail, static_cast<std::int64_t>(c.frames));
                     ++f)
                    expected[static_cast<std::size_t>(f)] += static_cast<float>(f - b + child.head + 1);
            for (std::size_t f = 0; f < c.frames; ++f)
                ASSERT_EQ(run.streams[2][f], expected[f]) << "frame " << f;

            // The tail is out of reach until the veto, then the last iteration's.
            for (std::size_t f = 0; f < c.frames; ++f)
            {
                float tail = f32_max;
                if (model.veto && static_cast<std::int64_t>(f) >= *model.veto)
                    tail = model.body_starts.empty()
                               ? 0.0f
                               : std::max(static_cast<float>(model.body_starts.back() + child.body) -
                                              static_cast<float>(f),
                                          0.0f);
                ASSERT_EQ(run.streams[0][f], tail) << "frame " << f;
            }

            for (std::size_t b = 0; b < blocks.size(); ++b)
            {
                const std::size_t start = run.block_starts[b];
                const std::size_t end = start + blocks[b];
                EXPECT_EQ(run.uniforms[5][b],
                          model.veto && *model.veto < static_cast<std::int64_t>(end) ? 1 : 0)
                    << "block " << b;
                EXPECT_LT(run.uniforms[4][b], corvane_test::pass_cap) << "block " << b;
                // The last count read up to this block's end.
                std::int32_t read = std::numeric_limits<std::int32_t>::min();
                for (const auto& [frame, value] : model.reads)
                    if (frame < static_cast<std::int64_t>(end))
                        read = value;
                EXPECT_EQ(run.uniforms[3][b], read) << "block " << b;
            }
        }
    }
}

TEST(LoopBodyNotes, MergesANotesChildsEventsIntoTheOutput)
{
    // The merge of the slots' note events into the accumulator passes the type check and compiles.
    LoopSetup notes = LoopSetup{};
    notes.child = {0, 300, 100};
    notes.notes = true;
    EXPECT_TRUE(corvane_test::compile_loop(notes, 48000.0f));
}

LoopSetup setup(std::int32_t head, std::int32_t body, std::int32_t tail)
{
    LoopSetup s;
    s.child = {head, body, tail};
    if (head > 0)
        s.head_seconds = 0.0; // made per rate from the head in frames
    return s;
}

LoopSetup with_condition(LoopSetup s, float above)
{
    s.condition_above = above;
    return s;
}

LoopSetup counted(LoopSetup s, std::int32_t count, std::optional<float> raised_below = std::nullopt)
{
    s.count = count;
    s.count_raised_below = raised_below;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Loops, LoopBody,
    testing::Values(
        // Iterations 0 to 3 pass; the condition fails at iteration 4's head start (distance -1000).
        LoopCase{"ForeverUntilTheConditionTurns", with_condition(setup(200, 300, 80), -800.0f), 2048, 4},
        LoopCase{"ConditionFalseFromTheStart",
                 with_condition(setup(200, 300, 80), std::numeric_limits<float>::quiet_NaN()), 512, 0},
        LoopCase{"CountZero", counted(setup(200, 300, 80), 0), 512, 0},
        LoopCase{"CountOne", counted(setup(200, 300, 80), 1), 1024, 1},
        LoopCase{"CountThree", counted(setup(200, 300, 80), 3), 1536, 3},
        // The count reads 2 at first and 7 once the distance is at most -450, where iteration 2 is tested.
        LoopCase{"CountRaisedLater", counted(setup(100, 300, 80), 2, -450.0f), 2560, 7},
        // Iterations of 37 frames: several shifts in one block.
        LoopCase{"ShorterThanABlock", with_condition(setup(8, 37, 20), -700.0f), 1280, 20},
        LoopCase{"NoHead", with_condition(setup(0, 300, 100), -1000.0f), 2048, 4},
        // Each voice still sounds when the shift after next closes it.
        LoopCase{"VoicesCutWhileSounding", with_condition(setup(10, 100, 250), -1500.0f), 2560, 16, false},
        // No body: the second iteration takes over where it ends, which vetoes the third.
        LoopCase{"ZeroLengthChild", setup(10, 0, 40), 1024, 2}),
    [](const testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

} // namespace build_core_loop_loop_body_test
