// The type each step gives out, alone and folded over channels of random steps.

#include "corvane/src/document/clip/mixer/channel.h"

#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <random>

namespace document_clip_mixer_step_output_type_test
{

using namespace corvane::document;
using namespace corvane::document::clip::mixer;
using corvane_test::id_of;
using data_type::ChannelLayout;
using data_type::ChannelType;
using device::DeviceKind;

// Checks which channel type a step gives out for the type it takes in. A table covers single
// devices, bypassed and not, and a send; then random channels are folded step by step and the
// result is compared with the channel's own `output_type()`. The table pins the rule for one step
// and the fold pins how steps combine, so a change to either shows in its own test.
const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);
const ChannelType notes = ChannelType::notes();

// All devices built here share one step id, so a random channel may hold the same id several
// times.
Step device_step(DeviceKind kind, bool bypassed = false)
{
    return Step{std::nullopt, std::nullopt, StepKind::device(device::Device(kind)), id_of<StepId>(0x5e),
                bypassed};
}

TEST(StepOutputType, Table)
{
    struct Case
    {
        DeviceKind kind;
        ChannelType in;
        ChannelType out;
    };
    // Pan and to_stereo widen mono to stereo and leave stereo and notes alone. Subtractive turns
    // notes into mono but passes audio through as it came.
    const Case cases[] = {
        {DeviceKind::gain, mono, mono},        {DeviceKind::compressor, stereo, stereo},
        {DeviceKind::delay, notes, notes},     {DeviceKind::pan, mono, stereo},
        {DeviceKind::pan, stereo, stereo},     {DeviceKind::pan, notes, notes},
        {DeviceKind::to_stereo, mono, stereo}, {DeviceKind::to_stereo, stereo, stereo},
        {DeviceKind::to_stereo, notes, notes}, {DeviceKind::subtractive, notes, mono},
        {DeviceKind::subtractive, mono, mono}, {DeviceKind::subtractive, stereo, stereo},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(name(c.kind)) + " on " + std::to_string(static_cast<int>(c.in.code())));
        EXPECT_EQ(device_step(c.kind).output_type(c.in), c.out);
        // Bypassed, every device passes its input on.
        EXPECT_EQ(device_step(c.kind, true).output_type(c.in), c.in);
    }
    // A send hands its input on unchanged, and no channel with the target id is needed to find
    // that out.
    const Step send{std::nullopt, std::nullopt, StepKind::send(id_of<ChannelId>(0xc1)), id_of<StepId>(0x5f),
                    false};
    EXPECT_EQ(send.output_type(notes), notes);
    EXPECT_EQ(send.output_type(mono), mono);
}

TEST(StepOutputType, FoldEqualsChannelOutputType)
{
    // The fixed seed makes a failing round come back on the next run of the same build.
    std::mt19937 random(46);
    const ChannelType types[] = {mono, stereo, notes};
    // Counts the kinds from the last one, so it relies on `subtractive` ending an enumeration that
    // runs from 0 without gaps. A kind added after it would never be drawn.
    constexpr int kinds = static_cast<int>(DeviceKind::subtractive) + 1;
    for (int round = 0; round < 300; ++round)
    {
        MixerChannel channel{{}, std::nullopt, types[random() % 3]};
        // From 0 to 6 steps; with none, the output type must equal the input type.
        const std::size_t length = random() % 7;
        for (std::size_t i = 0; i < length; ++i)
        {
            if (random() % 6 == 0)
                channel.steps.push_back(Step{std::nullopt, std::nullopt,
                                             StepKind::send(id_of<ChannelId>(0xc1)), id_of<StepId>(0x5f),
                                             random() % 2 == 0});
            else
                channel.steps.push_back(
                    device_step(static_cast<DeviceKind>(random() % kinds), random() % 4 == 0));
        }
        // Each step takes the type the one before gave out: notes through subtractive gives mono,
        // and then pan gives stereo.
        ChannelType folded = channel.input_type;
        for (const Step& step : channel.steps)
            folded = step.output_type(folded);
        SCOPED_TRACE(round);
        EXPECT_EQ(folded, channel.output_type());
    }
}

} // namespace document_clip_mixer_step_output_type_test
