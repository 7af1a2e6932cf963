// The timeline clock: its beat from the clamped tempo, on-time and late starts, item body distances, the
// playhead rate before the start, an untriggered clock, empty blocks and reset, across the block-size matrix.

#include "corvane/src/ops/timeline_clock.h"

#include "corvane/tests/ops/harness.h"
#include "tarnel/src/ops/engine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace corvane_test
{
namespace ops_timeline_clock_test
{

// A one-channel uniform Bool output; vector<bool> has no span.
struct ActiveFlag
{
    std::array<bool, 1> values{false};
    DataMut mut() { return DataMut::uniform(tarnel::run::io::ElementSliceMut::of(std::span<bool>(values))); }
};

constexpr float far = std::numeric_limits<float>::max();

// A clock of `items` body-start beats and `end` beat over per-frame inputs, with every output of its own.
struct ClockRig
{
    ClockRig(std::vector<double> items, double end, float rate, std::vector<float> body,
             std::vector<float> head, std::vector<float> tempo)
        : run(processor_of(
                  tarnel::ops::Operator(tarnel::ops::TimelineClock{
                      std::make_shared<const tarnel::ops::TimelineData>(tarnel::ops::TimelineData{items}),
                      items.size(), end}),
                  rate),
              rate),
          frames(body.size()), body_in(1, frames), head_in(1, frames), tempo_in(1, frames), end_out(1, frames)
    {
        body_in.values = std::move(body);
        head_in.values = std::move(head);
        tempo_in.values = std::move(tempo);
        for (std::size_t k = 0; k < items.size(); ++k)
            item_outs.emplace_back(1, frames);
    }

    // The whole input in blocks of `block` frames; the active flag and playhead after each block.
    void play(std::size_t block)
    {
        std::vector<DataRef> inputs{body_in.ref(), head_in.ref(), tempo_in.ref()};
        for (std::size_t start = 0; start < frames; start += block)
        {
            std::vector<DataMut> outputs{end_out.mut(), active.mut(), playhead.mut()};
            for (HostStream<float>& item : item_outs)
                outputs.push_back(item.mut());
            ASSERT_TRUE(run.block(inputs, outputs, start, std::min(frames, start + block)).ok());
            actives.push_back(active.values[0]);
            playheads.push_back({playhead.values[0], playhead.values[1]});
        }
    }

    ProcessorRun run;
    std::size_t frames;
    HostStream<float> body_in, head_in, tempo_in, end_out;
    std::vector<HostStream<float>> item_outs;
    ActiveFlag active;
    HostUniform<float> playhead{{-1.0f, -1.0f}};
    std::vector<bool> actives;
    std::vector<std::vector<float>> playheads;
};

std::vector<float> falling(float from, std::size_t frames)
{
    std::vector<float> values(frames);
    for (std::size_t j = 0; j < frames; ++j)
        values[j] = from - static_cast<float>(j);
    return values;
}

TEST(TimelineClock, BeatsFromTheClampedTempoAcrossBlockSizes)
{
    install_test_engine_kinds();
    for (float tempo : {5.0f, 120.0f, 500.0f, 5000.0f})
    {
        SCOPED_TRACE(tempo);
        const double bpm = std::fmin(std::fmax(tempo, 20.0f), 999.0f);
        for_each_rate_and_block(
            [&](float rate, std::size_t block)
            {
                // The body distance reaches the head length of 10 frames on frame 20 (9.4), on time.
                const std::size_t frames = 600;
                const double p = bpm / 60.0 / rate;
                const double end = 200 * p; // the end lies 209.4 frames after the start
                ClockRig rig({4 * p}, end, rate, falling(29.4f, frames), std::vector<float>(frames, 10.0f),
                             std::vector<float>(frames, tempo));
                rig.play(block);
                for (std::size_t j = 0; j < frames; ++j)
                {
                    if (j < 20)
                    {
                        ASSERT_EQ(rig.end_out.values[j], far) << j;
                        continue;
                    }
                    const double beat = (static_cast<double>(j) - 20.0 - 9.4f) * p;
                    ASSERT_NEAR(rig.end_out.values[j], std::fmax((end - beat) / p, 0.0), 1e-3) << j;
                    const double ahead = (4 * p - beat) / p;
                    ASSERT_NEAR(rig.item_outs[0].values[j], ahead >= 0.5 ? ahead : 0.0, 1e-3) << j;
                }
                EXPECT_FLOAT_EQ(rig.playheads.back()[1], static_cast<float>(bpm / 60.0));
                EXPECT_NEAR(rig.playheads.back()[0], (frames - 1 - 29.4) * p, 1e-3);
                EXPECT_FALSE(rig.actives.back());
            });
    }
}

TEST(TimelineClock, OnTimeAndLateStartsAndHalfAFrameAhead)
{
    install_test_engine_kinds();
    const float rate = 48000.0f;
    const double p = 120.0 / 60.0 / rate;
    struct Case
    {
        const char* name;
        float body;
        double first_beat; // in frames of p
    };
    const Case cases[] = {{"OnTime", 960.4f, -960.4f}, {"Late", 100.0f, -961.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Items 0.3 and 0.6 frames ahead of the first beat.
        const double first = c.first_beat * p;
        ClockRig rig({first + 0.3 * p, first + 0.6 * p}, 1e9, rate, {c.body}, {961.0f}, {120.0f});
        rig.play(1);
        EXPECT_EQ(rig.playheads[0][0], static_cast<float>(first));
        EXPECT_EQ(rig.item_outs[0].values[0], 0.0f);
        EXPECT_NEAR(rig.item_outs[1].values[0], 0.6f, 1e-6);
        EXPECT_TRUE(rig.actives[0]);
    }
}

TEST(TimelineClock, RateBeforeTheStartFollowsTheFallingBodyDistance)
{
    install_test_engine_kinds();
    const std::size_t frames = 256;
    // Held still across blocks: rate 0. Falling a frame per frame: the tempo's beats per second.
    ClockRig held({}, 8.0, 48000.0f, std::vector<float>(frames, 5000.0f), std::vector<float>(frames, 10.0f),
                  std::vector<float>(frames, 90.0f));
    held.play(64);
    for (const auto& playhead : held.playheads)
        EXPECT_EQ(playhead[1], 0.0f);
    EXPECT_EQ(held.playheads.back()[0], static_cast<float>(-5000.0 * 90.0 / 60.0 / 48000.0));

    ClockRig moving({}, 8.0, 48000.0f, falling(5000.0f, frames), std::vector<float>(frames, 10.0f),
                    std::vector<float>(frames, 90.0f));
    moving.play(64);
    for (const auto& playhead : moving.playheads)
        EXPECT_FLOAT_EQ(playhead[1], 1.5f);
}

TEST(TimelineClock, UntriggeredClockHasNoBeatAndStaysActive)
{
    install_test_engine_kinds();
    const std::size_t frames = 128;
    ClockRig rig({0.0}, 0.0, 44100.0f, std::vector<float>(frames, far), std::vector<float>(frames, 10.0f),
                 std::vector<float>(frames, 120.0f));
    rig.play(32);
    for (std::size_t b = 0; b < rig.actives.size(); ++b)
    {
        EXPECT_TRUE(rig.actives[b]);
        EXPECT_EQ(rig.playheads[b][0], 0.0f);
    }
    EXPECT_EQ(rig.end_out.values, std::vector<float>(frames, far));
    const auto& clock = *static_cast<corvane::ops::TimelineClockState*>(rig.run.state());
    EXPECT_FALSE(clock.last_position.has_value());
}

TEST(TimelineClock, EmptyBlockRepeatsTheStateAndResetStartsOver)
{
    install_test_engine_kinds();
    ClockRig rig({}, 100.0, 48000.0f, {0.0f, -1.0f}, {0.0f, 0.0f}, {60.0f, 60.0f});
    rig.play(2);
    auto& clock = *static_cast<corvane::ops::TimelineClockState*>(rig.run.state());
    const corvane::ops::TimelineClockState before = clock;
    std::vector<DataRef> inputs{rig.body_in.ref(), rig.head_in.ref(), rig.tempo_in.ref()};
    std::vector<DataMut> outputs{rig.end_out.mut(), rig.active.mut(), rig.playhead.mut()};
    rig.playhead.values = {-1.0f, -1.0f};
    ASSERT_TRUE(rig.run.block(inputs, outputs, 2, 2).ok());
    EXPECT_EQ(clock.beat, before.beat);
    EXPECT_EQ(clock.previous_body, before.previous_body);
    EXPECT_EQ(rig.playhead.values, (std::vector<float>{static_cast<float>(*before.last_position), 1.0f}));
    EXPECT_TRUE(rig.active.values[0]);

    clock.reset();
    EXPECT_FALSE(clock.started);
    EXPECT_FALSE(clock.last_position.has_value());
    EXPECT_FALSE(clock.previous_body.has_value());
    EXPECT_EQ(clock.beat, 0.0);
    EXPECT_EQ(clock.rate, 0.0f);
}

} // namespace ops_timeline_clock_test
} // namespace corvane_test
