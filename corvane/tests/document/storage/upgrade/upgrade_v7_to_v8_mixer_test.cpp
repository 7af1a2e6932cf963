/*
 * Checks how the step to version 8 converts a clip's mixer: channel input types become layouts,
 * and the two float picks of a subtractive synth become named options. The tests build version-6
 * clips, run them through the upgrade and compare the mixer and the logged warnings. A pick is
 * rounded with halves away from zero, then clamped to the options, and a warning is due whenever
 * the stored number was not exactly that position. Hand-picked cases pin option names and log
 * text, and a sweep compares the step with a separately written rule.
 */
#include "corvane/src/document/storage/upgrade/upgrade_v7_to_v8.h"

#include "corvane/tests/document/storage/upgrade/upgrade_v7_to_v8_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace document_storage_upgrade_upgrade_v7_to_v8_mixer_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using namespace corvane_test::v7_to_v8;
using corvane::document::storage::upgrade::upgrade_v7_to_v8;
using corvane_test::LogEvent;
using corvane_test::RecordingLog;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Covers the three input types that have a version-8 form: mono and stereo become layouts, notes
// becomes its own type. Steps keep their ids, names, flags and order, whether they hold a device
// or refer to another channel.
TEST(UpgradeV7ToV8, GivesChannelsTheirLayoutAndKeepsStepsAndDevices)
{
    SubtractiveDeviceV6 synth{1, 2, 3, 4, 5, 1.0F, 6, 2.0F, 7, 8, 9, 10, 11, 12, 13};
    // The same synth with its picks named: oscillator 1.0 is position 1, saw, and filter 2.0 is
    // position 2, band_pass. The other settings carry over as they are.
    SubtractiveDevice named{1, 2,  3,  4,  5, OscKindV8::saw, 6, FilterModeV5::band_pass, 7, 8,
                            9, 10, 11, 12, 13};
    const DelayDeviceV1 delay{250.0F, 40.0F};
    ClipV6 clip;
    clip.mixer.channels = {
        {id_of<ChannelId>(50),
         "Dry",
         InputTypeV5::audio_mono,
         {{id_of<StepId>(60), "Echo", DeviceV6(delay), true, "L"}}},
        {id_of<ChannelId>(51),
         std::nullopt,
         InputTypeV5::audio_stereo,
         {{id_of<StepId>(61), std::nullopt, id_of<ChannelId>(50), false, std::nullopt}}},
        {id_of<ChannelId>(52),
         "Keys",
         InputTypeV5::notes,
         {{id_of<StepId>(62), "Synth", DeviceV6(synth), false, std::nullopt}}},
    };
    clip.mixer.outputs = {id_of<ChannelId>(51), id_of<ChannelId>(52)};
    MixerV8 expected;
    expected.channels = {
        {id_of<ChannelId>(50),
         "Dry",
         ChannelLayoutV8::mono,
         {{id_of<StepId>(60), "Echo", DeviceV8(delay), true, "L"}}},
        {id_of<ChannelId>(51),
         std::nullopt,
         ChannelLayoutV8::stereo,
         {{id_of<StepId>(61), std::nullopt, id_of<ChannelId>(50), false, std::nullopt}}},
        {id_of<ChannelId>(52),
         "Keys",
         NotesChannelV8{},
         {{id_of<StepId>(62), "Synth", DeviceV8(named), false, std::nullopt}}},
    };
    expected.outputs = {id_of<ChannelId>(51), id_of<ChannelId>(52)};
    // The sink is not handed to the upgrade, so it has to exist before the call for its events to
    // be recorded. Whole picks in range must log nothing.
    RecordingLog sink;
    EXPECT_TRUE(upgraded_clip(std::move(clip)).mixer == expected);
    EXPECT_TRUE(sink.events.empty());
}

// One notes channel with one synth step. The ids 50 and 60 are the ones corrected() expects in a
// warning, so the two must change together.
ClipV6 synth_clip(float osc_kind, float filter_mode)
{
    SubtractiveDeviceV6 synth;
    synth.osc_kind = osc_kind;
    synth.filter_mode = filter_mode;
    ClipV6 clip;
    clip.mixer.channels = {{id_of<ChannelId>(50),
                            "Keys",
                            InputTypeV5::notes,
                            {{id_of<StepId>(60), "Synth", DeviceV6(synth), false, {}}}}};
    return clip;
}

// The reference points into the given clip, which must outlive it. A missing channel or step, or a
// step of another kind, throws instead of returning.
const SubtractiveDevice& synth_of(const ClipV8& clip)
{
    return std::get<SubtractiveDevice>(std::get<DeviceV8>(clip.mixer.channels.at(0).steps.at(0).kind));
}

// The order of the fields matters: events are compared whole, and the sweep over awkward numbers
// reads the clip at index 0 and the param at index 3.
LogEvent corrected(int clip, std::string param, std::string stored)
{
    return {base::log::Level::warn,
            "corvane::document::storage",
            "Subtractive pick was not a whole index in range; upgraded to the option it played",
            {{"clip", uuid_of(clip).to_string()},
             {"channel", uuid_of(50).to_string()},
             {"step", uuid_of(60).to_string()},
             {"param", std::move(param)},
             {"stored", std::move(stored)}}};
}

TEST(UpgradeV7ToV8, PicksTheOptionANumberPlayedAndWarnsWhenItWasNotThatPosition)
{
    struct Case
    {
        float osc_kind;
        float filter_mode;
        OscKindV8 osc;
        FilterModeV5 filter;
        std::vector<LogEvent> events;
    };
    // Some rows traced: 3.6 rounds to 4 and is clamped to the last filter, notch; 2.5 rounds away
    // from zero to 3; -0.5 becomes -1 and is clamped to 0; NaN takes position 0. -0.0 compares
    // equal to 0, so it gives no warning. When both picks are off, the osc_kind warning comes
    // first.
    const Case cases[] = {
        {2.0F, 3.0F, OscKindV8::square, FilterModeV5::notch, {}},
        {-0.0F, 0.0F, OscKindV8::sine, FilterModeV5::low_pass, {}},
        {4.0F, 1.0F, OscKindV8::noise, FilterModeV5::high_pass, {}},
        {2.4F,
         3.6F,
         OscKindV8::square,
         FilterModeV5::notch,
         {corrected(1, "osc_kind", "2.4"), corrected(1, "filter_mode", "3.6")}},
        {7.0F, 2.0F, OscKindV8::noise, FilterModeV5::band_pass, {corrected(1, "osc_kind", "7")}},
        {-1.0F,
         -0.5F,
         OscKindV8::sine,
         FilterModeV5::low_pass,
         {corrected(1, "osc_kind", "-1"), corrected(1, "filter_mode", "-0.5")}},
        {nan,
         2.5F,
         OscKindV8::sine,
         FilterModeV5::notch,
         {corrected(1, "osc_kind", "nan"), corrected(1, "filter_mode", "2.5")}},
        {0.5F,
         1.49F,
         OscKindV8::saw,
         FilterModeV5::high_pass,
         {corrected(1, "osc_kind", "0.5"), corrected(1, "filter_mode", "1.49")}},
        {inf,
         -inf,
         OscKindV8::noise,
         FilterModeV5::low_pass,
         {corrected(1, "osc_kind", "inf"), corrected(1, "filter_mode", "-inf")}},
        {1e30F,
         3.5F,
         OscKindV8::noise,
         FilterModeV5::notch,
         {corrected(1, "osc_kind", "1e+30"), corrected(1, "filter_mode", "3.5")}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.osc_kind) + " " + std::to_string(c.filter_mode));
        RecordingLog sink;
        const ClipV8 upgraded = upgraded_clip(synth_clip(c.osc_kind, c.filter_mode));
        // Stops here if the upgrade failed and gave an empty clip, before synth_of reaches for
        // channel 0.
        ASSERT_EQ(upgraded.mixer.channels.size(), 1U);
        EXPECT_EQ(synth_of(upgraded).osc_kind, c.osc);
        EXPECT_EQ(synth_of(upgraded).filter_mode, c.filter);
        EXPECT_EQ(sink.events, c.events);
    }
}

// Puts one clip per number into a single document, so that the warnings of all clips land in one
// list that can be walked in step with the numbers.
TEST(UpgradeV7ToV8, PicksAsTheRuleDoesOverAwkwardNumbers)
{
    const std::vector<float> numbers = awkward_numbers();
    std::vector<std::pair<int, ClipV6>> clips;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        clips.emplace_back(static_cast<int>(i), synth_clip(numbers[i], numbers[i]));
    RecordingLog sink;
    auto upgraded = upgrade_v7_to_v8(document_of(std::move(clips)));
    ASSERT_TRUE(upgraded) << upgraded.error().message();
    // Clips convert in id order, which here is the order of the numbers.
    std::size_t event = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i)
    {
        const float x = numbers[i];
        SCOPED_TRACE(x);
        // Rounds over the full 64-bit range first and clamps to the five oscillator positions
        // afterwards, so 7.0 gives 7 and then 4.
        const std::int64_t osc =
            std::clamp<std::int64_t>(reference_whole(x, std::numeric_limits<std::int64_t>::min(),
                                                     std::numeric_limits<std::int64_t>::max()),
                                     0, 4);
        // The filter has four options, and a value already clamped to 0..4 needs only its top
        // lowered: 3.5 gives oscillator 4 and filter 3.
        const std::int64_t filter = std::min<std::int64_t>(osc, 3);
        const SubtractiveDevice& synth = synth_of(upgraded->clips.at(id_of<ClipId>(static_cast<int>(i))));
        EXPECT_EQ(static_cast<std::int64_t>(synth.osc_kind), osc);
        EXPECT_EQ(static_cast<std::int64_t>(synth.filter_mode), filter);
        // Oscillator before filter, the order in which a clip's warnings are logged. The number
        // 4.0 equals oscillator position 4 but not filter position 3, so it accounts for one
        // event; NaN equals nothing and accounts for two.
        for (const auto& [param, position] : {std::pair{"osc_kind", osc}, std::pair{"filter_mode", filter}})
        {
            // Exactly equal to the position: no NaN, no fraction, nothing outside the options.
            if (x == static_cast<float>(position))
                continue;
            // Keeps a missing warning from turning into a read past the end of the list.
            ASSERT_LT(event, sink.events.size());
            EXPECT_EQ(sink.events[event].fields.at(0).second, uuid_of(static_cast<int>(i)).to_string());
            EXPECT_EQ(sink.events[event].fields.at(3).second, param);
            ++event;
        }
    }
    // Catches warnings left over after every expected one has been matched.
    EXPECT_EQ(event, sink.events.size());
}

} // namespace document_storage_upgrade_upgrade_v7_to_v8_mixer_test
