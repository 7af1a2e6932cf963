// The validation's quick test for cycles of sends, which decides whether the processing order is asked at
// all, must find every cycle the processing order finds.

#include "corvane/tests/document/validation/validation_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <variant>
#include <vector>

namespace document_validation_validate_send_cycles_test
{

using namespace corvane::document;
using namespace corvane_test;
using D = Diagnostic;

const ClipId parent = id_of<ClipId>(0x01);

// A mixer of `count` channels, each sending into up to two channels drawn at random, itself included.
clip::Clip random_mixer_clip(std::mt19937& random, int count)
{
    clip::Clip held = stack_clip();
    std::uint8_t next_step = 1;
    for (int i = 0; i < count; ++i)
    {
        std::vector<clip::mixer::Step> steps = {
            device_step(id_of<StepId>(next_step++), clip::mixer::device::DeviceKind::gain)};
        const auto sends = static_cast<int>(random() % 3);
        for (int s = 0; s < sends; ++s)
        {
            // Large mixers send sparsely, so that some of them have no cycle.
            if (count > 8 && random() % 8 != 0)
                continue;
            const auto target = static_cast<std::uint8_t>(1 + random() % static_cast<unsigned>(count));
            steps.push_back(
                send_step(id_of<StepId>(next_step++), id_of<ChannelId>(target), random() % 4 == 0));
        }
        held.mixer.push_channel(id_of<ChannelId>(static_cast<std::uint8_t>(i + 1)),
                                channel_of(mono_type, steps));
    }
    return held;
}

// Mixers of up to 8 channels, and now and then one of more than 32; a send cycle is reported exactly when
// the mixer has no processing order, naming the channel the processing order names.
TEST(ValidateSendCyclesTest, ReportedExactlyWhenTheMixerHasNoProcessingOrder)
{
    std::mt19937 random(61);
    int cyclic = 0;
    constexpr int rounds = 300;
    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE(round);
        const int count =
            round % 10 == 0 ? 33 + static_cast<int>(random() % 8) : 1 + static_cast<int>(random() % 8);
        Document document;
        const clip::Clip& held =
            document.clips.emplace(parent, random_mixer_clip(random, count)).first->second;
        const auto order = held.mixer.processing_order();
        std::vector<Diagnostic> expected;
        if (!order)
        {
            ++cyclic;
            expected.push_back(D::MixerSendCycle{parent, order.error().channel});
        }
        std::vector<Diagnostic> found;
        for (Diagnostic& finding : document.validate(nullptr))
            if (std::holds_alternative<D::MixerSendCycle>(finding.value))
                found.push_back(std::move(finding));
        EXPECT_EQ(found, expected);
    }
    // Both answers were drawn often.
    EXPECT_GT(cyclic, rounds / 5);
    EXPECT_LT(cyclic, rounds * 4 / 5);
}

// A mixer of up to 32 channels is tested in one word of bits: a ring of sends through every channel, so
// through the last one, is found at that word's end and either side of it; the same chain left open is none.
TEST(ValidateSendCyclesTest, ARingThroughTheLastChannelIsFoundAtEachSize)
{
    for (const std::size_t size : {31u, 32u, 33u})
        for (const bool closed : {false, true})
        {
            SCOPED_TRACE(testing::Message() << size << " channels, " << (closed ? "closed" : "open"));
            clip::Clip held = stack_clip();
            const std::size_t first = held.mixer.channels.size();
            ASSERT_LT(first, size);
            const auto channel_id = [](std::size_t at)
            { return id_of<ChannelId>(static_cast<std::uint8_t>(at + 1)); };
            for (std::size_t at = first; at < size; ++at)
            {
                std::vector<clip::mixer::Step> steps;
                if (at + 1 < size)
                    steps.push_back(
                        send_step(id_of<StepId>(static_cast<std::uint8_t>(at + 1)), channel_id(at + 1)));
                else if (closed)
                    steps.push_back(
                        send_step(id_of<StepId>(static_cast<std::uint8_t>(at + 1)), channel_id(first)));
                held.mixer.push_channel(channel_id(at), channel_of(mono_type, steps));
            }
            ASSERT_EQ(held.mixer.channels.size(), size);
            const auto order = held.mixer.processing_order();
            ASSERT_EQ(order.ok(), !closed);
            std::vector<Diagnostic> expected;
            if (closed)
                expected.push_back(D::MixerSendCycle{parent, order.error().channel});
            Document document;
            document.clips.emplace(parent, std::move(held));
            std::vector<Diagnostic> found;
            for (Diagnostic& finding : document.validate(nullptr))
                if (std::holds_alternative<D::MixerSendCycle>(finding.value))
                    found.push_back(std::move(finding));
            EXPECT_EQ(found, expected);
        }
}

} // namespace document_validation_validate_send_cycles_test
