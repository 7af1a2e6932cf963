// NoteActivityMeter: per block, the level of every sounding slot and the onsets of the block, following note
// ons and offs across blocks; out-of-range pitches on their own slots; unknown kinds and NaN pitches skipped.

#include "corvane/src/ops/note_activity_meter.h"
#include "corvane/tests/ops/harness.h"
#include "corvane/tests/ops/note_events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace ops_note_activity_meter_test
{

using namespace corvane_test;
namespace ops = tarnel::ops;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

class NoteActivityMeter : public testing::Test
{
protected:
    void SetUp() override { install_test_engine_kinds(); }
};

// One block's events (frames within the block are spread by the test) and the output elements it must show;
// elements not named are 0.
struct Step
{
    std::vector<NoteEvent> events;
    std::map<std::size_t, std::int32_t> expected;
};

std::vector<Step> steps()
{
    return {
        {{note_on(0, 1, 60.0f, 1.0f)}, {{60, 127}, {190, 1}}},
        {{}, {{60, 127}}},
        // A second note on the slot: the loudest level since the slot became active stays.
        {{note_on(0, 2, 60.0f, 0.5f)}, {{60, 127}, {190, 1}}},
        {{note_off(0, 1, 60.0f)}, {{60, 127}}},
        // The last note off still shows the slot in its block; it is silent from the next one.
        {{note_off(0, 2, 60.0f)}, {{60, 127}}},
        {{}, {}},
        // An off in the block of its on: the onset is reported, then nothing.
        {{note_on(0, 3, 64.0f, 0.3f), note_off(0, 3, 64.0f)}, {{64, 38}, {194, 1}}},
        {{}, {}},
        // Pitches below 0 and above 127, a half pitch, velocity 0, an unknown kind and a NaN pitch.
        {{note_on(0, 4, -3.0f),
          note_on(0, 5, 200.0f, 0.2f),
          note_on(0, 6, 59.5f, 0.0f),
          {0, 5, 7, 70.0f, 1.0f},
          note_on(0, 8, nan),
          {0, 2, 9, 71.0f, 1.0f}},
         {{128, 127}, {258, 1}, {129, 25}, {259, 1}, {60, 1}, {190, 1}}},
        {{}, {{128, 127}, {129, 25}, {60, 1}}},
        {{note_on(0, 10, 59.6f, 0.8f)}, {{60, 102}, {190, 1}, {128, 127}, {129, 25}}},
        // Two ons on one slot in one block report the louder; offs on slot 60 end it after this block.
        {{note_off(0, 6, 59.5f), note_off(0, 10, 60.0f), note_on(0, 11, 70.0f, 0.1f),
          note_on(0, 12, 70.0f, 0.05f)},
         {{60, 102}, {70, 13}, {200, 1}, {128, 127}, {129, 25}}},
        // An off on a slot with no notes does nothing.
        {{note_off(0, 13, 60.0f)}, {{70, 13}, {128, 127}, {129, 25}}},
        // A slot that fell silent starts its level afresh.
        {{note_on(0, 14, 60.0f, 0.2f)}, {{60, 25}, {190, 1}, {70, 13}, {128, 127}, {129, 25}}},
    };
}

TEST_F(NoteActivityMeter, ReportsLevelsAndOnsetsBlockByBlock)
{
    const std::vector<Step> scenario = steps();
    for_each_rate_and_block(
        [&](float rate, std::size_t block)
        {
            // Step k's events lie in block k, spread over its frames in their order.
            std::vector<NoteEvent> events;
            for (std::size_t k = 0; k < scenario.size(); ++k)
                for (std::size_t i = 0; i < scenario[k].events.size(); ++i)
                {
                    NoteEvent e = scenario[k].events[i];
                    e.frame = static_cast<std::uint32_t>(k * block + i * block / scenario[k].events.size());
                    events.push_back(e);
                }
            NoteEvents notes(events);
            ProcessorRun run(processor_of(ops::Operator(ops::NoteActivityMeter{}), rate), rate);
            for (std::size_t k = 0; k < scenario.size(); ++k)
            {
                SCOPED_TRACE(testing::Message() << "step " << k);
                HostUniform<std::int32_t> out(std::vector<std::int32_t>(260, -1));
                std::vector<DataRef> inputs{notes.ref()};
                std::vector<DataMut> outputs{out.mut()};
                ASSERT_TRUE(run.block(inputs, outputs, k * block, (k + 1) * block));
                std::vector<std::int32_t> expected(260, 0);
                for (auto [element, value] : scenario[k].expected)
                    expected[element] = value;
                ASSERT_EQ(out.values, expected);
            }
        });
}

// The output takes as many of the 260 elements as it holds; elements past 260 are left alone.
TEST_F(NoteActivityMeter, WritesUntilTheOutputsElementsRunOut)
{
    NoteEvents notes({note_on(0, 1, 1.0f), note_on(0, 2, 127.0f, 0.5f)});
    for (std::size_t size : {0u, 1u, 129u, 200u, 260u, 300u})
    {
        SCOPED_TRACE(testing::Message() << size << " elements");
        ProcessorRun run(processor_of(ops::Operator(ops::NoteActivityMeter{}), 48000.0f));
        HostUniform<std::int32_t> out(std::vector<std::int32_t>(size, -7));
        std::vector<DataRef> inputs{notes.ref()};
        std::vector<DataMut> outputs{out.mut()};
        ASSERT_TRUE(run.block(inputs, outputs, 0, 16));
        std::vector<std::int32_t> full(260, 0);
        full[1] = 127;
        full[127] = 64;
        full[131] = 1;
        full[257] = 1;
        for (std::size_t k = 0; k < size; ++k)
            ASSERT_EQ(out.values[k], k < 260 ? full[k] : -7) << "element " << k;
    }
}

TEST_F(NoteActivityMeter, ResetSilencesEverySlot)
{
    NoteEvents notes({note_on(0, 1, 60.0f), note_on(1, 2, -9.0f)});
    ProcessorRun run(processor_of(ops::Operator(ops::NoteActivityMeter{}), 48000.0f));
    HostUniform<std::int32_t> out(std::vector<std::int32_t>(260, -1));
    std::vector<DataRef> inputs{notes.ref()};
    std::vector<DataMut> outputs{out.mut()};
    ASSERT_TRUE(run.block(inputs, outputs, 0, 4));
    EXPECT_EQ(out.values[128], 127);
    run.state()->reset();
    ASSERT_TRUE(run.block(inputs, outputs, 4, 8));
    EXPECT_EQ(out.values, std::vector<std::int32_t>(260, 0));
    // The off of a note from before the reset finds no note held.
    NoteEvents off({note_off(0, 1, 60.0f), note_on(1, 3, 60.0f, 0.1f)});
    inputs = {off.ref()};
    ASSERT_TRUE(run.block(inputs, outputs, 0, 4));
    EXPECT_EQ(out.values[60], 13);
    EXPECT_EQ(static_cast<corvane::ops::NoteActivityState*>(run.state())->counts[60], 1u);
}

TEST(NoteActivitySlot, RoundsHalvesAwayFromZeroAndCatchesOutOfRangePitches)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float pitch;
        std::size_t slot;
    };
    for (Case c : {Case{60.0f, 60}, Case{59.5f, 60}, Case{60.49f, 60}, Case{-0.4f, 0}, Case{-0.5f, 128},
                   Case{-3.0f, 128}, Case{127.4f, 127}, Case{127.5f, 129}, Case{200.0f, 129}, Case{inf, 129},
                   Case{-inf, 128}, Case{nan, 130}})
    {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch);
        EXPECT_EQ(corvane::ops::note_activity_slot(c.pitch), c.slot);
    }
}

TEST(NoteActivityLevel, ScalesVelocityToOneTo127)
{
    struct Case
    {
        float velocity;
        std::uint8_t level;
    };
    for (Case c : {Case{1.0f, 127}, Case{0.5f, 64}, Case{0.0f, 1}, Case{0.003f, 1}, Case{0.004f, 1},
                   Case{0.012f, 2}, Case{2.0f, 127}, Case{-1.0f, 1}, Case{nan, 1}})
    {
        SCOPED_TRACE(testing::Message() << "velocity " << c.velocity);
        EXPECT_EQ(corvane::ops::note_activity_level(c.velocity), c.level);
    }
}

} // namespace ops_note_activity_meter_test
