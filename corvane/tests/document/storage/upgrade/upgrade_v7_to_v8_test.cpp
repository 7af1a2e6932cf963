#include "corvane/src/document/storage/upgrade/upgrade_v7_to_v8.h"

#include "base/src/json/io.h"
#include "base/src/log.h"
#include "corvane/src/document/storage/older_folders.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/storage/older_folder_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using corvane::document::storage::upgrade::upgrade_v7_to_v8;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

struct Event
{
    base::log::Level level;
    std::string target;
    std::string message;
    std::vector<std::pair<std::string, std::string>> fields;

    friend bool operator==(const Event&, const Event&) = default;
};

void PrintTo(const Event& event, std::ostream* out)
{
    *out << base::log::level_name(event.level) << " " << event.target << ": " << event.message;
    for (const auto& [key, value] : event.fields)
        *out << " " << key << "=" << value;
}

class RecordingSink final : public base::log::Sink
{
public:
    RecordingSink() { base::log::set_sink(this); }
    ~RecordingSink() override { base::log::set_sink(nullptr); }

    bool enabled(base::log::Level, std::string_view) const override { return true; }
    void write(const base::log::Record& record) override
    {
        Event event{record.level, std::string(record.target), std::string(record.message), {}};
        for (const base::log::Field& field : record.fields)
            event.fields.emplace_back(std::string(field.key), field.value);
        events.push_back(std::move(event));
    }

    std::vector<Event> events;
};

base::Uuid uuid_of(int n)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = static_cast<std::uint8_t>(n >> 8);
    bytes[6] = 0x40;
    bytes[15] = static_cast<std::uint8_t>(n);
    return base::Uuid(bytes);
}

template <class Id> Id id_of(int n)
{
    return Id{uuid_of(n)};
}

CoreInputId core_input(std::string_view name)
{
    return CoreInputId::checked(name);
}

ModulatorParamPathV11 setting_of(int modulator, std::string_view param)
{
    return {id_of<ModulatorId>(modulator), ModulatorParamId::checked(param)};
}

// The patch the connection cases share: a number input 1, a bool input 2, an LFO 3, a random source 4.
const NumberInputV1 depth{true, 0.25F, -1.0F, 2.0F};
const LfoModulatorV1 wobble{2.0F, true};
const RandomModulatorV5 drift{false, 99};

ModulatorV5 modulator_v5(int n)
{
    switch (n)
    {
    case 1:
        return {"Depth", depth};
    case 2:
        return {"Gate", BoolInputV8{true}};
    case 3:
        return {"Wobble", wobble};
    default:
        return {std::nullopt, drift};
    }
}

PatchV5 patch_of(std::vector<int> stored, std::vector<int> order)
{
    PatchV5 patch;
    for (int n : stored)
        patch.modulators.emplace(id_of<ModulatorId>(n), modulator_v5(n));
    for (int n : order)
        patch.order.push_back(id_of<ModulatorId>(n));
    return patch;
}

ClipV6 clip_with_patch()
{
    ClipV6 clip;
    clip.patch = patch_of({1, 2, 3, 4}, {1, 2, 3, 4});
    return clip;
}

StoredDocumentV7 document_of(std::vector<std::pair<int, ClipV6>> clips)
{
    StoredDocumentV7 document;
    document.meta = {"Song", {"Ann"}, 48000};
    for (auto& [n, clip] : clips)
        document.clips.emplace(id_of<ClipId>(n), std::move(clip));
    return document;
}

// The one clip of an upgraded one-clip document.
ClipV8 upgraded_clip(ClipV6 clip)
{
    std::vector<std::pair<int, ClipV6>> clips;
    clips.emplace_back(1, std::move(clip));
    auto upgraded = upgrade_v7_to_v8(document_of(std::move(clips)));
    EXPECT_TRUE(upgraded) << upgraded.error().message();
    if (!upgraded || upgraded->clips.size() != 1)
        return {};
    return std::move(upgraded->clips.begin()->second);
}

TEST(UpgradeV7ToV8, SplitsThePatchIntoInputsAndModulatorsInListedOrder)
{
    const InputV8 depth_input{id_of<ClipInputId>(1), "Depth", depth};
    const InputV8 gate_input{id_of<ClipInputId>(2), "Gate", BoolInputV8{true}};
    const ModulatorV8 wobble_modulator{id_of<ModulatorId>(3), "Wobble", wobble};
    const ModulatorV8 drift_modulator{id_of<ModulatorId>(4), std::nullopt, drift};
    struct Case
    {
        std::string name;
        PatchV5 patch;
        std::vector<InputV8> inputs;
        std::vector<ModulatorV8> modulators;
    };
    const Case cases[] = {
        {"each kind, listed out of id order",
         patch_of({1, 2, 3, 4}, {3, 1, 4, 2}),
         {depth_input, gate_input},
         {wobble_modulator, drift_modulator}},
        {"number, LFO, bool", patch_of({1, 2, 3}, {1, 3, 2}), {depth_input, gate_input}, {wobble_modulator}},
        {"unlisted modulators dropped", patch_of({1, 2, 3, 4}, {4, 2}), {gate_input}, {drift_modulator}},
        {"listed ids without a modulator skipped", patch_of({3}, {7, 3, 8}), {}, {wobble_modulator}},
        {"repeated ids taken once, at their first place",
         patch_of({1, 3}, {3, 1, 3, 1}),
         {depth_input},
         {wobble_modulator}},
        {"empty", patch_of({}, {}), {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipV6 clip;
        clip.patch = c.patch;
        const ClipV8 upgraded = upgraded_clip(std::move(clip));
        EXPECT_TRUE(upgraded.inputs == c.inputs);
        EXPECT_TRUE(upgraded.modulators == c.modulators);
    }
}

TEST(UpgradeV7ToV8, NamesSourcesAndBasesAsInputsOrModulators)
{
    const InputPathV5 gain = core_input("gain");
    const InputPathV5 pitch = core_input("pitch");
    const InputPathV5 lfo_rate = setting_of(3, "frequency");
    const InputPathV5 device =
        DeviceParamPathV5{id_of<ChannelId>(50), id_of<StepId>(60), DeviceParamId::checked("gain_db")};
    const ModulationMappingV1 half = NumberMappingV1{0.5F};
    const ModulationMappingV1 flag = BoolMappingV1{};
    ClipV6 clip = clip_with_patch();
    clip.connections.inputs[gain] = {
        {id_of<ModulatorId>(1), half}, {id_of<ModulatorId>(3), flag}, {id_of<ModulatorId>(9), half}};
    clip.connections.inputs[lfo_rate] = {{id_of<ModulatorId>(2), flag}, {id_of<ModulatorId>(4), half}};
    clip.connections.bases[gain] = id_of<ModulatorId>(2);
    clip.connections.bases[device] = id_of<ModulatorId>(4);
    clip.connections.bases[pitch] = id_of<ModulatorId>(9);
    clip.connections.outputs[OutputId::checked("main")] = id_of<ChannelId>(50);

    ConnectionsV8 expected;
    expected.inputs[gain] = {
        {id_of<ClipInputId>(1), half}, {id_of<ModulatorId>(3), flag}, {id_of<ModulatorId>(9), half}};
    expected.inputs[lfo_rate] = {{id_of<ClipInputId>(2), flag}, {id_of<ModulatorId>(4), half}};
    expected.bases[gain] = id_of<ClipInputId>(2);
    expected.bases[device] = id_of<ModulatorId>(4);
    expected.bases[pitch] = id_of<ModulatorId>(9);
    expected.outputs[OutputId::checked("main")] = id_of<ChannelId>(50);
    EXPECT_TRUE(upgraded_clip(std::move(clip)).connections == expected);
}

// Each case spoils the shared clip in its own way.
struct RefusalCase
{
    std::string name;
    void (*spoil)(ClipV6&);
    std::string message;
};

void add_channel(ClipV6& clip, int n, InputTypeV5 type)
{
    clip.mixer.channels.push_back({id_of<ChannelId>(n), "Channel", type, {}});
}

void modulate_setting(ClipV6& clip, int input, std::string_view param)
{
    clip.connections.inputs[setting_of(input, param)] = {{id_of<ModulatorId>(3), NumberMappingV1{1.0F}}};
}

void base_setting(ClipV6& clip, int input, std::string_view param)
{
    clip.connections.bases[setting_of(input, param)] = id_of<ModulatorId>(4);
}

std::string setting_refusal(std::string_view param, int input)
{
    return "Clip " + uuid_of(1).to_string() + " has a modulation connection into the `" + std::string(param) +
           "` setting of input " + uuid_of(input).to_string() + "; an input's settings can't be modulated";
}

std::string channel_refusal(int clip, int channel)
{
    return "Clip " + uuid_of(clip).to_string() + " has mixer channel " + uuid_of(channel).to_string() +
           " typed as modulator values; a mixer channel carries audio or notes";
}

TEST(UpgradeV7ToV8, RefusesModulatedInputSettingsAndModulatorChannels)
{
    const RefusalCase cases[] = {
        {"inputs: a number input's setting", [](ClipV6& c) { modulate_setting(c, 1, "max"); },
         setting_refusal("max", 1)},
        {"inputs: a bool input's setting", [](ClipV6& c) { modulate_setting(c, 2, "default_value"); },
         setting_refusal("default_value", 2)},
        {"inputs: the first offending path in path order",
         [](ClipV6& c)
         {
             modulate_setting(c, 1, "min");
             modulate_setting(c, 1, "max");
         },
         setting_refusal("max", 1)},
        {"bases: a number input's setting", [](ClipV6& c) { base_setting(c, 1, "min"); },
         setting_refusal("min", 1)},
        {"a modulator_bool channel",
         [](ClipV6& c)
         {
             add_channel(c, 50, InputTypeV5::audio_mono);
             add_channel(c, 51, InputTypeV5::modulator_bool);
         },
         channel_refusal(1, 51)},
        {"a modulator_number channel", [](ClipV6& c) { add_channel(c, 52, InputTypeV5::modulator_number); },
         channel_refusal(1, 52)},
        {"inputs before bases before channels",
         [](ClipV6& c)
         {
             add_channel(c, 52, InputTypeV5::modulator_number);
             base_setting(c, 1, "bipolar");
             modulate_setting(c, 2, "default_value");
         },
         setting_refusal("default_value", 2)},
        {"bases before channels",
         [](ClipV6& c)
         {
             add_channel(c, 52, InputTypeV5::modulator_number);
             base_setting(c, 1, "bipolar");
         },
         setting_refusal("bipolar", 1)},
    };
    for (const RefusalCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipV6 clip = clip_with_patch();
        c.spoil(clip);
        std::vector<std::pair<int, ClipV6>> clips;
        clips.emplace_back(1, std::move(clip));
        auto upgraded = upgrade_v7_to_v8(document_of(std::move(clips)));
        ASSERT_FALSE(upgraded);
        EXPECT_EQ(upgraded.error().message(), c.message);
    }
}

TEST(UpgradeV7ToV8, NamesTheFirstRefusedClipInIdOrder)
{
    // The later clip's fault comes first within a clip; the earlier clip still wins.
    ClipV6 early = clip_with_patch();
    add_channel(early, 50, InputTypeV5::modulator_bool);
    ClipV6 late = clip_with_patch();
    modulate_setting(late, 1, "max");
    std::vector<std::pair<int, ClipV6>> clips;
    clips.emplace_back(0x200, std::move(late));
    clips.emplace_back(0x100, std::move(early));
    auto upgraded = upgrade_v7_to_v8(document_of(std::move(clips)));
    ASSERT_FALSE(upgraded);
    const DocumentLoadError expected{
        DocumentLoadError::ModulatorTypedChannel{id_of<ClipId>(0x100), id_of<ChannelId>(50)}};
    EXPECT_TRUE(upgraded.error() == expected);
    EXPECT_EQ(upgraded.error().message(), channel_refusal(0x100, 50));
}

// The rule written out apart from the step's: the magnitude plus a half, floored, in a wider type, then
// clamped; NaN is 0.
std::int64_t reference_whole(float x, std::int64_t lowest, std::int64_t highest)
{
    if (std::isnan(x))
        return 0;
    const long double magnitude = std::floor(std::fabs(static_cast<long double>(x)) + 0.5L);
    const long double whole = std::signbit(x) ? -magnitude : magnitude;
    if (whole >= static_cast<long double>(highest))
        return highest;
    if (whole <= static_cast<long double>(lowest))
        return lowest;
    return static_cast<std::int64_t>(whole);
}

// Halves, both signs, the edges of the 32-bit range, values far outside it, NaN and the infinities, then
// random bit patterns.
std::vector<float> awkward_numbers()
{
    std::vector<float> numbers = {nan,   inf,    -inf,  0.0F,   -0.0F,      0.49999997F, 2.4F,
                                  0.5F,  -0.5F,  1.5F,  2.5F,   -2.5F,      3.5F,        4.5F,
                                  1e10F, -1e10F, 1e30F, -1e30F, 8388607.5F, -8388607.5F};
    numbers.push_back(2147483520.0F);
    numbers.push_back(2147483648.0F);
    numbers.push_back(-2147483648.0F);
    numbers.push_back(-2147483904.0F);
    numbers.push_back(std::numeric_limits<float>::denorm_min());
    for (int quarter = -28; quarter <= 28; ++quarter)
        numbers.push_back(static_cast<float>(quarter) / 4.0F);
    std::mt19937 random(83);
    for (int i = 0; i < 300; ++i)
        numbers.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
    return numbers;
}

ClipV6 choice_clip(InputValueV1 selection)
{
    ClipV6 clip;
    clip.core = ChoiceCoreV1{{id_of<InstanceId>(70), id_of<InstanceId>(71)}};
    clip.core_input_values[core_input("selection")] = selection;
    clip.core_input_values[core_input("gain")] = InputValueV1(2.5F);
    return clip;
}

TEST(UpgradeV7ToV8, TypesAChoiceSelectionAsTheNearestSaturatedInteger)
{
    constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t bottom = std::numeric_limits<std::int32_t>::min();
    const std::pair<float, std::int32_t> written[] = {
        {2.5F, 3},
        {-2.5F, -3},
        {2.4F, 2},
        {-0.5F, -1},
        {0.49999997F, 0},
        {1e10F, top},
        {-1e10F, bottom},
        {nan, 0},
        {inf, top},
        {-inf, bottom},
        {-0.0F, 0},
        {2147483520.0F, 2147483520},
        {2147483648.0F, top},
        {-2147483648.0F, bottom},
    };
    for (const auto& [stored, integer] : written)
    {
        SCOPED_TRACE(stored);
        EXPECT_EQ(reference_whole(stored, bottom, top), integer);
    }
    // One clip per number, all in one document.
    const std::vector<float> numbers = awkward_numbers();
    std::vector<std::pair<int, ClipV6>> clips;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        clips.emplace_back(static_cast<int>(i), choice_clip(numbers[i]));
    RecordingSink sink;
    auto upgraded = upgrade_v7_to_v8(document_of(std::move(clips)));
    ASSERT_TRUE(upgraded) << upgraded.error().message();
    for (std::size_t i = 0; i < numbers.size(); ++i)
    {
        SCOPED_TRACE(numbers[i]);
        const ClipV8& clip = upgraded->clips.at(id_of<ClipId>(static_cast<int>(i)));
        std::map<CoreInputId, InputValueV8> expected;
        expected[core_input("selection")] =
            static_cast<std::int32_t>(reference_whole(numbers[i], bottom, top));
        expected[core_input("gain")] = 2.5F;
        EXPECT_TRUE(clip.core_input_values == expected);
    }
    EXPECT_TRUE(sink.events.empty());
}

TEST(UpgradeV7ToV8, TypesOtherStoredValuesAsBooleansAndDecimals)
{
    ClipV6 choice = choice_clip(true);
    ClipV6 audio;
    audio.core_input_values[core_input("selection")] = InputValueV1(2.5F);
    audio.core_input_values[core_input("loud")] = InputValueV1(false);
    audio.instances[id_of<InstanceId>(70)] = {
        id_of<ClipId>(9),
        {{id_of<ClipInputId>(1), InputValueV1(true)}, {id_of<ClipInputId>(2), InputValueV1(-1.75F)}}};

    EXPECT_TRUE(
        upgraded_clip(std::move(choice)).core_input_values ==
        (std::map<CoreInputId, InputValueV8>{{core_input("selection"), true}, {core_input("gain"), 2.5F}}));
    const ClipV8 upgraded = upgraded_clip(std::move(audio));
    EXPECT_TRUE(
        upgraded.core_input_values ==
        (std::map<CoreInputId, InputValueV8>{{core_input("selection"), 2.5F}, {core_input("loud"), false}}));
    EXPECT_TRUE(upgraded.instances ==
                (std::map<InstanceId, InstanceV8>{
                    {id_of<InstanceId>(70),
                     {id_of<ClipId>(9), {{id_of<ClipInputId>(1), true}, {id_of<ClipInputId>(2), -1.75F}}}}}));
}

TEST(UpgradeV7ToV8, GivesAChoiceTheSelectionModeAndKeepsOtherCores)
{
    const std::vector<InstanceId> options = {id_of<InstanceId>(71), id_of<InstanceId>(70)};
    const std::pair<AnyClipCoreV5, AnyClipCoreV8> cases[] = {
        {ChoiceCoreV1{options}, ChoiceCoreV12{options, SelectionChoiceV8{}}},
        {LoopCoreV1{id_of<InstanceId>(70)}, LoopCoreV1{id_of<InstanceId>(70)}},
        {StackCoreV12{options}, StackCoreV12{options}},
        {SequenceCoreV12{options}, SequenceCoreV12{options}},
    };
    for (const auto& [stored, expected] : cases)
    {
        SCOPED_TRACE(stored.index());
        ClipV6 clip;
        clip.core = stored;
        EXPECT_TRUE(upgraded_clip(std::move(clip)).core == expected);
    }
}

TEST(UpgradeV7ToV8, GivesChannelsTheirLayoutAndKeepsStepsAndDevices)
{
    SubtractiveDeviceV6 synth{1, 2, 3, 4, 5, 1.0F, 6, 2.0F, 7, 8, 9, 10, 11, 12, 13};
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
    RecordingSink sink;
    EXPECT_TRUE(upgraded_clip(std::move(clip)).mixer == expected);
    EXPECT_TRUE(sink.events.empty());
}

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

const SubtractiveDevice& synth_of(const ClipV8& clip)
{
    return std::get<SubtractiveDevice>(std::get<DeviceV8>(clip.mixer.channels.at(0).steps.at(0).kind));
}

Event corrected(int clip, std::string param, std::string stored)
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
        std::vector<Event> events;
    };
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
        RecordingSink sink;
        const ClipV8 upgraded = upgraded_clip(synth_clip(c.osc_kind, c.filter_mode));
        ASSERT_EQ(upgraded.mixer.channels.size(), 1U);
        EXPECT_EQ(synth_of(upgraded).osc_kind, c.osc);
        EXPECT_EQ(synth_of(upgraded).filter_mode, c.filter);
        EXPECT_EQ(sink.events, c.events);
    }
}

TEST(UpgradeV7ToV8, PicksAsTheRuleDoesOverAwkwardNumbers)
{
    const std::vector<float> numbers = awkward_numbers();
    std::vector<std::pair<int, ClipV6>> clips;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        clips.emplace_back(static_cast<int>(i), synth_clip(numbers[i], numbers[i]));
    RecordingSink sink;
    auto upgraded = upgrade_v7_to_v8(document_of(std::move(clips)));
    ASSERT_TRUE(upgraded) << upgraded.error().message();
    // Clips convert in id order, which here is the order of the numbers.
    std::size_t event = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i)
    {
        const float x = numbers[i];
        SCOPED_TRACE(x);
        const std::int64_t osc =
            std::clamp<std::int64_t>(reference_whole(x, std::numeric_limits<std::int64_t>::min(),
                                                     std::numeric_limits<std::int64_t>::max()),
                                     0, 4);
        const std::int64_t filter = std::min<std::int64_t>(osc, 3);
        const SubtractiveDevice& synth = synth_of(upgraded->clips.at(id_of<ClipId>(static_cast<int>(i))));
        EXPECT_EQ(static_cast<std::int64_t>(synth.osc_kind), osc);
        EXPECT_EQ(static_cast<std::int64_t>(synth.filter_mode), filter);
        for (const auto& [param, position] : {std::pair{"osc_kind", osc}, std::pair{"filter_mode", filter}})
        {
            // Exactly equal to the position: no NaN, no fraction, nothing outside the options.
            if (x == static_cast<float>(position))
                continue;
            ASSERT_LT(event, sink.events.size());
            EXPECT_EQ(sink.events[event].fields.at(0).second, uuid_of(static_cast<int>(i)).to_string());
            EXPECT_EQ(sink.events[event].fields.at(3).second, param);
            ++event;
        }
    }
    EXPECT_EQ(event, sink.events.size());
}

// Clip A: audio core, a decimal core input value, the LFO in the patch, a stereo channel; clip B: a loop
// with one instance, empty patch and mixer. Written in the version-8 shapes by hand.
const std::string upgraded_clip_a = R"({
  "name": "Kick", "color": 3, "public": true,
  "core": {"audio": {"asset_id": "a1000000-0000-4000-8000-000000000001",
    "range": {"head_start": 0, "body_start": 0, "tail_start": 48000, "tail_end": 48000},
    "load": "in_memory"}},
  "core_input_values": {"gain": {"decimal": 0.5}},
  "instances": {},
  "inputs": [],
  "modulators": [{"id": "21000000-0000-4000-8000-000000000001", "name": "Wobble",
    "content": {"lfo": {"frequency": 2, "bipolar": true}}}],
  "mixer": {"channels": [{"id": "31000000-0000-4000-8000-000000000001", "name": "Main",
      "input_type": {"audio": "stereo"}, "steps": []}],
    "outputs": ["31000000-0000-4000-8000-000000000001"]},
  "connections": {"inputs": [], "bases": [],
    "outputs": [["31000000-0000-4000-8000-000000000001", {"core_output": "main"}]]}
})";
const std::string upgraded_clip_b = R"({
  "name": null, "color": 7, "public": false,
  "core": {"loop": {"child": "b1000000-0000-4000-8000-000000000001"}},
  "core_input_values": {},
  "instances": {"b1000000-0000-4000-8000-000000000001": {
    "clip": "c1000000-0000-4000-8000-000000000001", "input_values": {}}},
  "inputs": [],
  "modulators": [],
  "mixer": {"channels": [], "outputs": []},
  "connections": {"inputs": [], "bases": [], "outputs": []}
})";

TEST(UpgradeV7ToV8, UpgradesTheVersionSevenFixtureFolder)
{
    const FolderReader folder(corvane_test::older_folder_path(7));
    auto read = read_bundle_v7(folder, {"Fixture 7", {"Ann"}, 44100});
    ASSERT_TRUE(read) << read.error().message();
    ASSERT_TRUE(std::holds_alternative<StoredDocumentV7>(*read));
    RecordingSink sink;
    auto upgraded = upgrade_v7_to_v8(std::get<StoredDocumentV7>(std::move(*read)));
    ASSERT_TRUE(upgraded) << upgraded.error().message();

    StoredDocumentV8 expected;
    expected.meta = {"Fixture 7", {"Ann"}, 44100};
    for (const auto& [id, text] : {std::pair{corvane_test::older_clip_a, upgraded_clip_a},
                                   std::pair{corvane_test::older_clip_b, upgraded_clip_b}})
    {
        auto clip_id = base::json::read_text<ClipId>("\"" + id + "\"");
        auto clip = base::json::read_text<ClipV8>(text);
        ASSERT_TRUE(clip_id && clip) << (clip ? "" : clip.error().message);
        expected.clips.emplace(*clip_id, std::move(*clip));
    }
    auto tree = base::json::read_text<ClipTreeV7>(corvane_test::older_tree_text(7));
    auto assets = base::json::read_text<std::map<AssetId, AssetEntryV1>>(corvane_test::older_assets_text(7));
    ASSERT_TRUE(tree && assets);
    expected.clip_tree = std::move(*tree);
    expected.assets = std::move(*assets);

    EXPECT_TRUE(upgraded->meta == expected.meta);
    EXPECT_TRUE(upgraded->clips == expected.clips);
    EXPECT_TRUE(upgraded->clip_tree == expected.clip_tree);
    EXPECT_TRUE(upgraded->assets == expected.assets);
    EXPECT_TRUE(sink.events.empty());
}

} // namespace
