// A clip's stored record: every field copied, lists in their order (inputs, modulators, channels, steps,
// outputs), and each map ordered by its key whatever order the live hash map holds it in.

#include "base/src/json/io.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/storage/records/clip.h"
#include "corvane/src/document/storage/stored_device.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace document_clip_clip_to_stored_test
{

using namespace corvane::document;
using namespace corvane::document::clip;
namespace records = corvane::document::storage::records;
using corvane_test::id_of;
using mixer::device::Device;
using mixer::device::DeviceKind;

// A failed EXPECT_TRUE does not leave the function, so the result is tested again before it is
// dereferenced. On failure the caller gets an empty text and the test is already marked as failed.
std::string text_of(const records::ClipV14& stored)
{
    auto text = base::json::write_compact(stored);
    EXPECT_TRUE(text.ok()) << text.error().message;
    return text.ok() ? *text : std::string();
}

// The device is built from its kind alone. The expected record passes an equal Device through
// device_to_stored, so both sides agree on its parameters without this test listing them.
mixer::Step device_step(StepId id, DeviceKind kind, std::optional<std::string> name = std::nullopt,
                        bool bypassed = false)
{
    return mixer::Step{std::move(name), std::nullopt, mixer::StepKind::device(Device(kind)), id, bypassed};
}

modulation::ModulationSource number(Source source, float depth)
{
    return {source, {modulation::ModulationMapping::Number{depth}}};
}

// Identifiers whose order differs from every list's order.
const InstanceId layer_a = id_of<InstanceId>(0xa2);
// Lower than layer_a, although layer_a comes first in the stack. The core's list must keep a, b
// while the maps keyed by instance must write b before a, so one clip shows both orders.
const InstanceId layer_b = id_of<InstanceId>(0xa1);
const ClipInputId depth = id_of<ClipInputId>(0x43);
const ClipInputId count = id_of<ClipInputId>(0x42);
const ClipInputId on = id_of<ClipInputId>(0x41);
const ModulatorId lfo = id_of<ModulatorId>(0x52);
// Lower than lfo, which is listed first, so modulators sorted by identifier would come out
// reversed.
const ModulatorId random = id_of<ModulatorId>(0x51);
const ChannelId main = id_of<ChannelId>(0xc2);
const ChannelId aux = id_of<ChannelId>(0xc1);
// The main channel runs pan before gain although gain has the lower identifier, so sorting the
// steps would show up as a swap.
const StepId pan = id_of<StepId>(0xd3), gain = id_of<StepId>(0xd1), send = id_of<StepId>(0xd2);

// Called last by full_clip, once the inputs, modulators and instances that the wiring names by
// identifier are in the clip. It must stay in step with fill_expected_mixer_and_wiring, which
// spells out the same content in stored form.
void add_mixer_and_wiring(Clip& clip)
{
    mixer::Step send_step{std::nullopt, "to main", mixer::StepKind::send(main), send, true};
    clip.mixer.push_channel(
        main, mixer::MixerChannel{{device_step(pan, DeviceKind::pan, "Pan"),
                                   device_step(gain, DeviceKind::gain, std::nullopt, true)},
                                  "Main",
                                  data_type::ChannelType::audio(data_type::ChannelLayout::stereo)});
    clip.mixer.push_channel(aux,
                            mixer::MixerChannel{{send_step}, std::nullopt, data_type::ChannelType::notes()});
    clip.mixer.mark_output(main);
    clip.mixer.mark_output(aux);
    const InputPath gain_target{InputPath::DeviceParam{{main, gain, DeviceParamId::checked("gain")}}};
    // The three sources cover a modulator, a context value and another input. The tempo source
    // leaves its mapping as empty braces, and that default is expected to be stored as a
    // BoolMappingV1 rather than left out.
    clip.connections.modulations.emplace(
        gain_target, modulation::Modulation{Source::input(depth),
                                            {number(Source::modulator(lfo), 3.0f),
                                             {Source::context(context::ContextKind::tempo), {}},
                                             number(Source::input(count), -1.0f)}});
    clip.connections.outputs.emplace(
        mixer::ChannelSource{mixer::ChannelSource::InstanceOutput{layer_b, OutputId::checked("out")}}, aux);
}

// Gives each part of the clip a recognisable value, so that a field dropped or swapped on the way
// to the record changes the compared text. full_clip_record is its counterpart and has to change
// with it.
Clip full_clip()
{
    Clip clip = Clip::create("Beat", core::AnyClipCore(core::stack::StackCore{{layer_a, layer_b}}));
    clip.description = "four on the floor";
    clip.color.palette_index = 9;
    clip.is_public = true;
    // Replaces a value already held for the input, where emplace would keep the old one. Only
    // layer_b is set here, yet the expected record also has true for layer_a.
    clip.core_input_values.insert_or_assign(core::stack::StackCore::layer_input_id(layer_b),
                                            ScalarValue::boolean(false));
    // The two input values go in with 0x61 ahead of 0x60; the stored map must write 0x60 first.
    clip.instances.emplace(layer_a,
                           ClipInstance{id_of<ClipId>(0x20),
                                        {{id_of<ClipInputId>(0x61), ScalarValue::decimal(0.25f)},
                                         {id_of<ClipInputId>(0x60), ScalarValue::integer(-3)}},
                                        {{context::ContextKind::tempo, ScalarValue::decimal(90.0f)}}});
    clip.instances.emplace(layer_b, ClipInstance{id_of<ClipId>(0x21), {}, {}});
    using Settings = inputs::InputSettings;
    clip.insert_input_at(on, {"On", "", {Settings::Bool{true}}}, 0);
    clip.insert_input_at(depth, {"Depth", "how deep", {Settings::Decimal{0.5f, 1.0f, 0.0f, true}}}, 1);
    // Also inserted at 1, which pushes depth to 2. The final order is on, count, depth, unlike the
    // order of the calls.
    clip.insert_input_at(count, {std::nullopt, "", {Settings::Integer{2, -3, 7, false}}}, 1);
    clip.modulators.insert_modulator_at(lfo, {"Wobble", modulation::LfoModulator{2.5f, true}}, 0);
    clip.modulators.insert_modulator_at(random, {std::nullopt, modulation::RandomModulator{77, false}}, 1);
    add_mixer_and_wiring(clip);
    return clip;
}

void fill_expected_mixer_and_wiring(records::ClipV14& expected)
{
    // Stored steps place their fields differently from live ones: the identifier comes first and
    // the free text last, so "to main" moves from second to fifth place. A channel's type is
    // stored as a layout for audio and as a NotesChannelV8 for notes.
    expected.mixer.channels = {
        {main,
         "Main",
         records::ChannelLayoutV8::stereo,
         {{pan, "Pan", storage::device_to_stored(Device(DeviceKind::pan)), false, std::nullopt},
          {gain, std::nullopt, storage::device_to_stored(Device(DeviceKind::gain)), true, std::nullopt}}},
        {aux, std::nullopt, records::NotesChannelV8{}, {{send, std::nullopt, main, true, "to main"}}}};
    expected.mixer.outputs = {main, aux};
    expected.connections.modulations.emplace(
        records::DeviceParamPathV5{main, gain, DeviceParamId::checked("gain")},
        records::ModulationV13{depth,
                               {{lfo, records::NumberMappingV1{3.0f}},
                                {records::ContextKindV11::tempo, records::BoolMappingV1{}},
                                {count, records::NumberMappingV1{-1.0f}}}});
    expected.connections.outputs.emplace(records::InstanceOutputV1{layer_b, OutputId::checked("out")}, aux);
}

// Written out by hand instead of being derived from the clip, so a mistake in to_stored cannot
// repeat itself on the expected side. Shared code is used only for device contents and for the
// text of layer input identifiers.
records::ClipV14 full_clip_record()
{
    records::ClipV14 expected;
    expected.name = "Beat";
    expected.description = "four on the floor";
    expected.color = 9;
    expected.is_public = true;
    expected.core = records::StackCoreV12{{layer_a, layer_b}};
    expected.core_input_values.emplace(core::stack::StackCore::layer_input_id(layer_a), true);
    expected.core_input_values.emplace(core::stack::StackCore::layer_input_id(layer_b), false);
    expected.instances.emplace(layer_b, records::InstanceV11{id_of<ClipId>(0x21), {}, {}});
    // The subscript creates an empty record for layer_a, which is then filled through the
    // reference. Adding it after layer_b does not matter, as the map orders its keys itself.
    records::InstanceV11& played = expected.instances[layer_a];
    played.clip = id_of<ClipId>(0x20);
    // The C++ type of the argument selects the kind of the stored value: a 32-bit integer here, a
    // float for the next one.
    played.input_values.emplace(id_of<ClipInputId>(0x60), std::int32_t{-3});
    played.input_values.emplace(id_of<ClipInputId>(0x61), 0.25f);
    played.context_values.emplace(records::ContextKindV11::tempo, 90.0f);
    // The flag that comes last in the live settings comes first in the record: {2, -3, 7, false}
    // turns into {false, 2, -3, 7}. The numbers keep their order, also for depth, where 1.0 stands
    // before 0.0.
    expected.inputs = {{on, "On", "", records::BoolInputV8{true}},
                       {count, std::nullopt, "", records::IntegerInputV8{false, 2, -3, 7}},
                       {depth, "Depth", "how deep", records::NumberInputV1{true, 0.5f, 1.0f, 0.0f}}};
    expected.modulators = {{lfo, "Wobble", records::LfoModulatorV1{2.5f, true}},
                           {random, std::nullopt, records::RandomModulatorV5{false, 77}}};
    fill_expected_mixer_and_wiring(expected);
    return expected;
}

// Every field of a clip. The compact text shows every field and each map in its stored order.
TEST(ClipToStored, CopiesEveryFieldWithListsInTheirOrder)
{
    const Clip clip = full_clip();
    const std::string stored = text_of(clip.to_stored());
    EXPECT_EQ(stored, text_of(full_clip_record()));
    // The clip is left as it was and collects the same way again.
    EXPECT_EQ(text_of(clip.to_stored()), stored);
}

// A clip without instances, inputs, modulators or channels writes empty maps and lists.
TEST(ClipToStored, EmptyClipWritesEmptyMapsAndLists)
{
    // A sequence core declares no inputs of its own, so even the map of core input values has to
    // be empty. A stack with layers would put entries there.
    const records::ClipV14 stored =
        Clip::create(std::nullopt, core::AnyClipCore(core::sequence::SequenceCore{{}})).to_stored();
    EXPECT_FALSE(stored.name.has_value());
    EXPECT_TRUE(stored.core_input_values.empty());
    EXPECT_TRUE(stored.instances.empty());
    EXPECT_TRUE(stored.inputs.empty());
    EXPECT_TRUE(stored.modulators.empty());
    EXPECT_TRUE(stored.mixer.channels.empty() && stored.mixer.outputs.empty());
    EXPECT_TRUE(stored.connections.modulations.empty() && stored.connections.outputs.empty());
}

// Modulators A, B, C with B inserted at the front, and inputs moved about, come out in the edited order.
TEST(ClipToStored, ListsFollowTheirEditedOrder)
{
    const ModulatorId a = id_of<ModulatorId>(0x0a), b = id_of<ModulatorId>(0x0b),
                      c = id_of<ModulatorId>(0x0c);
    Clip clip = Clip::create(std::nullopt, core::AnyClipCore(core::sequence::SequenceCore{{}}));
    clip.modulators.insert_modulator_at(a, {"A", modulation::LfoModulator{1.0f, false}}, 0);
    clip.modulators.insert_modulator_at(c, {"C", modulation::LfoModulator{1.0f, false}}, 1);
    // Inserting at 0 moves A and C back, giving B, A, C. That is neither the order of the calls,
    // A, C, B, nor the order of the identifiers, so neither can pass for the edited order.
    clip.modulators.insert_modulator_at(b, {"B", modulation::RandomModulator{1, false}}, 0);
    const ClipInputId x = id_of<ClipInputId>(0x01), y = id_of<ClipInputId>(0x02),
                      z = id_of<ClipInputId>(0x03);
    // Each input goes in at the front, so x, then y, x, then z, y, x.
    for (const ClipInputId& id : {x, y, z})
        clip.insert_input_at(id, {std::nullopt, "", {inputs::InputSettings::Bool{false}}}, 0);
    // x is reported at index 2 and moves to the front, leaving x, z, y. The assertion stops the
    // test here if the starting order was different, since the list expected at the end depends on
    // it.
    ASSERT_EQ(clip.move_input(x, 0), 2u);

    const records::ClipV14 stored = clip.to_stored();
    std::vector<ModulatorId> modulators;
    for (const records::ModulatorV8& modulator : stored.modulators)
        modulators.push_back(modulator.id);
    EXPECT_EQ(modulators, (std::vector<ModulatorId>{b, a, c}));
    std::vector<ClipInputId> inputs;
    for (const records::InputV14& input : stored.inputs)
        inputs.push_back(input.id);
    EXPECT_EQ(inputs, (std::vector<ClipInputId>{x, z, y}));
}

} // namespace document_clip_clip_to_stored_test
