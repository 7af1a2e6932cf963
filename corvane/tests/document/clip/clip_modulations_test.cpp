// A clip's modulation map (entries live only while they hold a base or a source; a source stands once per
// target) and the build's look-ups of device and modulator parameter values through the clip.

#include "corvane/src/document/clip/clip.h"

#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace document_clip_clip_modulations_test
{

using namespace corvane::document;
using namespace corvane::document::clip;
using namespace corvane::document::clip::modulation;
using corvane_test::id_of;
using tarnel::data_type::Scalar;

// Wires modulation sources to input paths on a clip, and looks up device and modulator parameters
// through it, comparing each answer with a hand-built value. The first fixture goes through
// connect, disconnect, set base and take base, then reads the result back through the accessors
// and straight from clip.connections.modulations. The second fixture fills the clip in SetUp with
// one channel and two modulators, so that a look-up can meet a present or an absent owner.
// GoogleTest builds a new fixture object for each test, so no wiring carries over between tests,
// while inside a test later expectations build on the calls before them.
ModulationSource number(Source source, float depth)
{
    return ModulationSource{source, ModulationMapping{ModulationMapping::Number{depth}}};
}

// Copies the span into a vector, because std::span has no operator== and EXPECT_EQ needs one.
std::vector<ModulationSource> held(std::span<const ModulationSource> sources)
{
    return {sources.begin(), sources.end()};
}

// A sequence core brings no wiring of its own, so whatever a test finds in the maps it has put
// there itself.
Clip empty_clip()
{
    return Clip::create(std::nullopt, core::AnyClipCore(core::sequence::SequenceCore{}));
}

class ModulationMap : public ::testing::Test
{
protected:
    // Neither target exists in the sequence clip, and no modulator or clip input is added either,
    // yet the connects below are expected to succeed. The modulation map is keyed by path and does
    // not ask whether the ends of a connection are present.
    const InputPath target{InputPath::CoreInput{CoreInputId::checked("bpm")}};
    const InputPath other{InputPath::InstanceContext{id_of<InstanceId>(0x1e), context::ContextKind::tempo}};
    const Source lfo = Source::modulator(id_of<ModulatorId>(0x4d));
    const Source input = Source::input(id_of<ClipInputId>(0x1a));
    const Source tempo = Source::context(context::ContextKind::tempo);
    Clip clip = empty_clip();
};

TEST_F(ModulationMap, ConnectsAtTheIndexAndFindsBySource)
{
    EXPECT_EQ(clip.connect_modulation_source(target, 0, number(lfo, 0.5f)), std::nullopt);
    // Index 0 is taken already, so the input goes in front and the LFO moves from 0 to 1.
    EXPECT_EQ(clip.connect_modulation_source(target, 0, number(input, 2.0f)), std::nullopt);
    // Index 2 equals the current size and therefore appends. The mapping here is the Bool
    // alternative, which shows that one target can hold sources with different kinds of mapping.
    EXPECT_EQ(clip.connect_modulation_source(target, 2, ModulationSource{tempo, {ModulationMapping::Bool{}}}),
              std::nullopt);
    EXPECT_EQ(held(clip.modulation_sources(target)),
              (std::vector<ModulationSource>{number(input, 2.0f), number(lfo, 0.5f),
                                             ModulationSource{tempo, {ModulationMapping::Bool{}}}}));
    // Connecting a source creates the entry without giving it a base.
    EXPECT_EQ(clip.connections.modulations.at(target).base, std::nullopt);

    ASSERT_NE(clip.modulation_source(target, lfo), nullptr);
    EXPECT_EQ(*clip.modulation_source(target, lfo), number(lfo, 0.5f));
    // Two different misses give the same null: this target has no entry at all, while the next
    // look-up finds the entry but not the source in it.
    EXPECT_EQ(clip.modulation_source(other, lfo), nullptr);
    EXPECT_EQ(clip.modulation_source(target, Source::modulator(id_of<ModulatorId>(0x01))), nullptr);
    // A target without an entry reads as an empty span, so callers can take its size as the append
    // index without checking for the entry first.
    EXPECT_TRUE(clip.modulation_sources(other).empty());

    // The non-const look-up points at the stored source, so this assignment edits the clip in
    // place. Reading through as_const picks the const overload and proves that both see the same
    // element.
    clip.modulation_source(target, lfo)->mapping = {ModulationMapping::Number{-1.0f}};
    EXPECT_EQ(*std::as_const(clip).modulation_source(target, lfo), number(lfo, -1.0f));
}

TEST_F(ModulationMap, ConnectingTwiceReportsTheStandingConnection)
{
    ASSERT_EQ(clip.connect_modulation_source(target, 0, number(input, 1.0f)), std::nullopt);
    ASSERT_EQ(clip.connect_modulation_source(target, 1, number(lfo, 0.5f)), std::nullopt);
    ASSERT_EQ(clip.connect_modulation_source(target, 2, number(tempo, 3.0f)), std::nullopt);
    // A full copy, compared after the refusals to show that a refused connect changes nothing,
    // neither the depth nor the order.
    const Clip before = clip;

    // The answer describes what stands, not what was asked for: the LFO is offered at index 0 with
    // depth 9, and the report gives depth 0.5 at index 1.
    EXPECT_EQ(clip.connect_modulation_source(target, 0, number(lfo, 9.0f)),
              (AlreadyConnected{number(lfo, 0.5f), 1}));
    // Any context source is the same source.
    EXPECT_EQ(clip.connect_modulation_source(target, 3, number(tempo, 9.0f)),
              (AlreadyConnected{number(tempo, 3.0f), 2}));
    EXPECT_EQ(clip, before);

    // The same source on another target is another connection.
    EXPECT_EQ(clip.connect_modulation_source(other, 0, number(lfo, 9.0f)), std::nullopt);
}

TEST_F(ModulationMap, DisconnectThenReconnectRestores)
{
    // The size before each call is the append index, so input, LFO and tempo land at 0, 1 and 2.
    for (const Source& source : {input, lfo, tempo})
        ASSERT_EQ(clip.connect_modulation_source(target, clip.modulation_sources(target).size(),
                                                 number(source, 1.0f)),
                  std::nullopt);
    std::size_t position = 0;
    // Each round takes one source out and puts it back, so the positions hold for the next round.
    // For the LFO, removal at 1 leaves input at 0 and tempo at 1; reconnecting at 1 moves tempo
    // back to 2.
    for (const Source& source : {input, lfo, tempo})
    {
        SCOPED_TRACE(position);
        const Clip before = clip;
        auto removed = clip.disconnect_modulation_source(target, source);
        // Must be an ASSERT, since the optional is dereferenced right after it.
        ASSERT_TRUE(removed.has_value());
        EXPECT_EQ(removed->first, number(source, 1.0f));
        // Disconnect returns the index the source had before removal, which is the one value that
        // makes the reconnect below exact. The macro evaluates its arguments once, so position
        // advances by one per round.
        EXPECT_EQ(removed->second, position++);
        EXPECT_EQ(clip.modulation_source(target, source), nullptr);
        EXPECT_EQ(clip.connect_modulation_source(target, removed->second, removed->first), std::nullopt);
        EXPECT_EQ(clip, before);
    }
    const Clip before = clip;
    // First a target without an entry, then a known target that lacks the source. Both answer
    // nullopt and leave the clip as it was.
    EXPECT_EQ(clip.disconnect_modulation_source(other, lfo), std::nullopt);
    EXPECT_EQ(clip.disconnect_modulation_source(target, Source::input(id_of<ClipInputId>(0x01))),
              std::nullopt);
    EXPECT_EQ(clip, before);
}

TEST_F(ModulationMap, EntryLivesWhileItHasABaseOrASource)
{
    // The last source of a target without a base takes the entry with it.
    ASSERT_EQ(clip.connect_modulation_source(target, 0, number(lfo, 1.0f)), std::nullopt);
    ASSERT_TRUE(clip.disconnect_modulation_source(target, lfo).has_value());
    // Looks into the map itself, because modulation_sources answers with an empty span for a
    // missing entry and could not tell it from one left behind empty.
    EXPECT_FALSE(clip.connections.modulations.contains(target));

    // With a base the entry stays, its sources empty.
    EXPECT_EQ(clip.set_modulation_base(target, input), std::nullopt);
    ASSERT_EQ(clip.connect_modulation_source(target, 0, number(lfo, 1.0f)), std::nullopt);
    ASSERT_TRUE(clip.disconnect_modulation_source(target, lfo).has_value());
    ASSERT_TRUE(clip.connections.modulations.contains(target));
    EXPECT_EQ(clip.connections.modulations.at(target), (Modulation{input, {}}));

    // Taking the base of an entry without sources removes it.
    EXPECT_EQ(clip.take_modulation_base(target), input);
    EXPECT_FALSE(clip.connections.modulations.contains(target));

    // Taking the base of an entry with sources keeps them.
    EXPECT_EQ(clip.set_modulation_base(target, tempo), std::nullopt);
    ASSERT_EQ(clip.connect_modulation_source(target, 0, number(lfo, 1.0f)), std::nullopt);
    EXPECT_EQ(clip.take_modulation_base(target), tempo);
    EXPECT_EQ(clip.connections.modulations.at(target), (Modulation{std::nullopt, {number(lfo, 1.0f)}}));

    // The entry now has a source but no base, so there is nothing to take.
    EXPECT_EQ(clip.take_modulation_base(target), std::nullopt);
    EXPECT_EQ(clip.take_modulation_base(other), std::nullopt);
    // Asking for the base of an unknown target must not create an entry as a side effect.
    EXPECT_FALSE(clip.connections.modulations.contains(other));
}

TEST_F(ModulationMap, SetBaseAnswersWhatItReplaces)
{
    EXPECT_EQ(clip.set_modulation_base(other, input), std::nullopt);
    EXPECT_EQ(clip.set_modulation_base(other, lfo), input);
    // Setting the base that already stands returns that base, not nullopt. A returned value
    // therefore means that a base was there before, not that it changed.
    EXPECT_EQ(clip.set_modulation_base(other, lfo), lfo);
    EXPECT_EQ(clip.connections.modulations.at(other), (Modulation{lfo, {}}));
}

TEST_F(ModulationMap, SameWiringInAnyOrderGivesEqualClips)
{
    struct Wire
    {
        InputPath target;
        Source source;
    };
    const InputPath third{
        InputPath::ModulatorParam{id_of<ModulatorId>(0x4d), ModulatorParamId::checked("frequency")}};
    // Wires 0 and 3 share a target, so their relative order matters; the other two stand alone on
    // theirs.
    const Wire wires[] = {{target, lfo}, {other, input}, {third, tempo}, {target, input}};
    // Each row is a permutation of the four wire indices.
    const std::size_t orders[][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {2, 3, 0, 1}};
    std::optional<Clip> first;
    for (const auto& order : orders)
    {
        Clip wired = empty_clip();
        // The input joins its target behind the LFO and the LFO in front of it, whichever comes first.
        for (std::size_t i : order)
        {
            // Wire 3 appends and the rest insert at 0. In the order 3, 2, 1, 0 the input lands at
            // 0 of an empty target and the LFO later pushes it to 1; in 0, 1, 2, 3 the LFO is
            // there first and the input goes to 1 directly.
            const std::size_t index = i == 3 ? wired.modulation_sources(target).size() : 0;
            ASSERT_EQ(wired.connect_modulation_source(wires[i].target, index, number(wires[i].source, 1.0f)),
                      std::nullopt);
        }
        // The first order becomes the reference for the later ones, so in the first round the
        // comparison below is between equal copies.
        if (!first)
            first = wired;
        EXPECT_EQ(wired, *first);
        // Equality among the clips alone would also hold if all of them were wrong in the same
        // way, so the source order is checked against a literal too.
        EXPECT_EQ(held(wired.modulation_sources(target)),
                  (std::vector<ModulationSource>{number(lfo, 1.0f), number(input, 1.0f)}));
    }
}

class ParameterLookups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mixer::MixerChannel stereo = mixer::MixerChannel::with_default_steps(
            std::nullopt, data_type::ChannelType::audio(data_type::ChannelLayout::stereo));
        // Reads the default steps by position, pan first and gain second, which relies on the
        // stereo layout. The ids are saved here because the channel is moved into the mixer below.
        pan_step = stereo.steps[0].id;
        gain_step = stereo.steps[1].id;
        // A step that can be found by its id but is no device, which separates a missing step from
        // a step without parameters.
        stereo.steps.push_back(
            mixer::Step{std::nullopt, std::nullopt, mixer::StepKind::send(channel), send_step, false});
        clip.mixer.push_channel(channel, std::move(stereo));

        clip.modulators.insert_modulator_at(lfo, Modulator{std::nullopt, LfoModulator{2.5f, true}}, 0);
        clip.modulators.insert_modulator_at(random, Modulator{std::nullopt, RandomModulator{7, false}}, 1);
    }

    // Fixes the channel to the fixture's own; the cases with an unknown channel build their
    // DeviceParamPath by hand.
    DeviceParamPath path(StepId step, const char* param) const
    {
        return DeviceParamPath{channel, step, DeviceParamId::checked(param)};
    }

    const ChannelId channel = id_of<ChannelId>(0xc1);
    const StepId send_step = id_of<StepId>(0x5e);
    // Both ids are only known once SetUp has created the default steps.
    StepId pan_step;
    StepId gain_step;
    const ModulatorId lfo = id_of<ModulatorId>(0x4d);
    const ModulatorId random = id_of<ModulatorId>(0x4e);
    Clip clip = empty_clip();
};

TEST_F(ParameterLookups, DeviceValuesWalkChannelAndStep)
{
    struct Case
    {
        const char* name;
        DeviceParamPath path;
        ScalarValue value;
        std::optional<Scalar> expected;
    };
    const ScalarValue full_left = ScalarValue::decimal(-100.0f);
    // Pan values are divided by 100, so -100 becomes -1.0. Gain keeps its unit but is clamped, so
    // -70 becomes -60. The remaining rows break one link each: value kind, parameter, device, step
    // or channel, and each gives nullopt.
    const Case cases[] = {
        {"Pan", path(pan_step, "pan"), full_left, Scalar::f32(-1.0f)},
        {"GainClamped", path(gain_step, "gain"), ScalarValue::decimal(-70.0f), Scalar::f32(-60.0f)},
        {"WrongKind", path(pan_step, "pan"), ScalarValue::integer(1), std::nullopt},
        {"ParamOfAnotherKind", path(gain_step, "pan"), full_left, std::nullopt},
        {"Send", path(send_step, "pan"), full_left, std::nullopt},
        {"UnknownStep", path(id_of<StepId>(0x01), "pan"), full_left, std::nullopt},
        {"UnknownChannel", DeviceParamPath{id_of<ChannelId>(0x01), pan_step, DeviceParamId::checked("pan")},
         full_left, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clip.device_param_operator_value(c.path, c.value), c.expected);
    }
}

TEST_F(ParameterLookups, DeviceDepthsScaleByTheParameter)
{
    // Depths use the same scale as values: 50 on pan becomes 0.5, while 3 on gain stays 3.
    EXPECT_EQ(clip.device_param_depth(path(pan_step, "pan"), 50.0f), Scalar::f32(0.5f));
    EXPECT_EQ(clip.device_param_depth(path(gain_step, "gain"), 3.0f), Scalar::f32(3.0f));
    EXPECT_EQ(clip.device_param_depth(path(gain_step, "pan"), 3.0f), std::nullopt);
    EXPECT_EQ(clip.device_param_depth(path(send_step, "pan"), 3.0f), std::nullopt);
    EXPECT_EQ(clip.device_param_depth(path(id_of<StepId>(0x01), "pan"), 3.0f), std::nullopt);
    EXPECT_EQ(clip.device_param_depth(
                  DeviceParamPath{id_of<ChannelId>(0x01), pan_step, DeviceParamId::checked("pan")}, 3.0f),
              std::nullopt);
}

TEST_F(ParameterLookups, OnlyAnLfoFrequencyIsADecimal)
{
    const ModulatorParamId frequency = ModulatorParamId::checked("frequency");
    // The 2.5 is the frequency given to the LFO in SetUp.
    EXPECT_EQ(clip.modulator_param_decimal(lfo, frequency), Scalar::f32(2.5f));
    EXPECT_EQ(clip.modulator_param_decimal(lfo, ModulatorParamId::checked("bipolar")), std::nullopt);
    // The modulator exists but is not an LFO, so the same parameter id has no decimal here.
    EXPECT_EQ(clip.modulator_param_decimal(random, frequency), std::nullopt);
    EXPECT_EQ(clip.modulator_param_decimal(random, ModulatorParamId::checked("bipolar")), std::nullopt);
    EXPECT_EQ(clip.modulator_param_decimal(id_of<ModulatorId>(0x01), frequency), std::nullopt);
}

} // namespace document_clip_clip_modulations_test
