// The validation's quick test for cycles of sends, which decides whether the processing order is asked at
// all, must find every cycle the processing order finds.

#include "corvane/tests/document/validation/validation_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace document_validation_validate_send_cycles_test
