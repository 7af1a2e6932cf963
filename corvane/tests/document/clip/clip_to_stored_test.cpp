// A clip's stored record: every field copied, lists in their order (inputs, modulators, channels, steps,
// outputs), and each map ordered by its key whatever order the live hash map holds it in.

#include "base/src/json/io.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/stored_modulations.h"
#include "corvane/src/document/clip/stored_values.h"
#include "corvane/src/document/storage/records/clip.h"
#include "corvane/src/document/storage/stored_device.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace corvane::document;
using namespace corvane::document::clip;
namespace records = corvane::document::storage::records;
using corvane_test::id_of;
using mixer::device::Device;
using mixer::device::DeviceKind;

std::string text_of(const records::ClipV14& stored)
{
    auto text = base::json::write_compact(stored);
    return text.ok() ? *text : text.error().message;
}

mixer::Step device_step(StepId id, DeviceKind kind, std::optional<std::string> name = std::nullopt,
                        bool bypassed = false)
{
    return mixer::Step{std::move(name), std::nullopt, mixer::StepKind::device(Device(kind)), id, bypassed};
}

modulation::ModulationSource number(Source source, float depth)
{
    return {source, {modulation::ModulationMapping::Number{depth}}};
}

// Every field of a clip, with ids whose order differs from every list's order.
TEST(ClipToStored, CopiesEveryFieldWithListsInTheirOrder)
{
    const InstanceId layer_a = id_of<InstanceId>(0xa2);
    const InstanceId layer_b = id_of<InstanceId>(0xa1);
    const ClipInputId depth = id_of<ClipInputId>(0x43);
    const ClipInputId count = id_of<ClipInputId>(0x42);
    const ClipInputId on = id_of<ClipInputId>(0x41);
    const ModulatorId lfo = id_of<ModulatorId>(0x52);
    const ModulatorId random = id_of<ModulatorId>(0x51);
    const ChannelId main = id_of<ChannelId>(0xc2);
    const ChannelId aux = id_of<ChannelId>(0xc1);
    const StepId pan = id_of<StepId>(0xd3), gain = id_of<StepId>(0xd1), send = id_of<StepId>(0xd2);

    Clip clip = Clip::create("Beat", core::AnyClipCore(core::stack::StackCore{{layer_a, layer_b}}));
    clip.description = "four on the floor";
    clip.color.palette_index = 9;
    clip.is_public = true;
    clip.core_input_values.insert_or_assign(core::stack::StackCore::layer_input_id(layer_b),
                                            ScalarValue::boolean(false));
    clip.instances.emplace(layer_a,
                           ClipInstance{id_of<ClipId>(0x20),
                                        {{id_of<ClipInputId>(0x61), ScalarValue::decimal(0.25f)},
                                         {id_of<ClipInputId>(0x60), ScalarValue::integer(-3)}},
                                        {{context::ContextKind::tempo, ScalarValue::decimal(90.0f)}}});
    clip.instances.emplace(layer_b, ClipInstance{id_of<ClipId>(0x21), {}, {}});
    using Settings = inputs::InputSettings;
    clip.insert_input_at(on, {"On", "", {Settings::Bool{true}}}, 0);
    clip.insert_input_at(depth, {"Depth", "how deep", {Settings::Decimal{0.5f, 1.0f, 0.0f, true}}}, 1);
    clip.insert_input_at(count, {std::nullopt, "", {Settings::Integer{2, -3, 7, false}}}, 1);
    clip.modulators.insert_modulator_at(lfo, {"Wobble", modulation::LfoModulator{2.5f, true}}, 0);
    clip.modulators.insert_modulator_at(random, {std::nullopt, modulation::RandomModulator{77, false}}, 1);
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
    clip.connections.modulations[gain_target] =
        modulation::Modulation{Source::input(depth),
                               {number(Source::modulator(lfo), 3.0f),
                                {Source::context(context::ContextKind::tempo), {}},
                                number(Source::input(count), -1.0f)}};
    clip.connections.outputs.emplace(
        mixer::ChannelSource{mixer::ChannelSource::InstanceOutput{layer_b, OutputId::checked("out")}}, aux);

    records::ClipV14 expected;
    expected.name = "Beat";
    expected.description = "four on the floor";
    expected.color = 9;
    expected.is_public = true;
    expected.core = records::StackCoreV12{{layer_a, layer_b}};
    expected.core_input_values = {
        {core::stack::StackCore::layer_input_id(layer_a), records::InputValueV8(true)},
        {core::stack::StackCore::layer_input_id(layer_b), records::InputValueV8(false)}};
    expected.instances = {
        {layer_b, records::InstanceV11{id_of<ClipId>(0x21), {}, {}}},
        {layer_a, records::InstanceV11{id_of<ClipId>(0x20),
                                       {{id_of<ClipInputId>(0x60), records::InputValueV8(std::int32_t{-3})},
                                        {id_of<ClipInputId>(0x61), records::InputValueV8(0.25f)}},
                                       {{records::ContextKindV11::tempo, records::InputValueV8(90.0f)}}}}};
    expected.inputs = {{on, "On", "", records::BoolInputV8{true}},
                       {count, std::nullopt, "", records::IntegerInputV8{false, 2, -3, 7}},
                       {depth, "Depth", "how deep", records::NumberInputV1{true, 0.5f, 1.0f, 0.0f}}};
    expected.modulators = {{lfo, "Wobble", records::LfoModulatorV1{2.5f, true}},
                           {random, std::nullopt, records::RandomModulatorV5{false, 77}}};
    expected.mixer.channels = {
        {main,
         "Main",
         records::ChannelLayoutV8::stereo,
         {{pan, "Pan", storage::device_to_stored(Device(DeviceKind::pan)), false, std::nullopt},
          {gain, std::nullopt, storage::device_to_stored(Device(DeviceKind::gain)), true, std::nullopt}}},
        {aux, std::nullopt, records::NotesChannelV8{}, {{send, std::nullopt, main, true, "to main"}}}};
    expected.mixer.outputs = {main, aux};
    expected.connections.modulations = {
        {records::DeviceParamPathV5{main, gain, DeviceParamId::checked("gain")},
         records::ModulationV13{depth,
                                {{lfo, records::NumberMappingV1{3.0f}},
                                 {records::ContextKindV11::tempo, records::BoolMappingV1{}},
                                 {count, records::NumberMappingV1{-1.0f}}}}}};
    expected.connections.outputs = {{records::InstanceOutputV1{layer_b, OutputId::checked("out")}, aux}};

    const records::ClipV14 stored = clip.to_stored();
    EXPECT_EQ(text_of(stored), text_of(expected));
    EXPECT_TRUE(stored == expected);
    // The clip is left as it was and collects the same way again.
    EXPECT_TRUE(clip.to_stored() == stored);
}

// A clip without instances, inputs, modulators or channels writes empty maps and lists.
TEST(ClipToStored, EmptyClipWritesEmptyMapsAndLists)
{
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
    clip.modulators.insert_modulator_at(b, {"B", modulation::RandomModulator{1, false}}, 0);
    const ClipInputId x = id_of<ClipInputId>(0x01), y = id_of<ClipInputId>(0x02),
                      z = id_of<ClipInputId>(0x03);
    for (const ClipInputId& id : {x, y, z})
        clip.insert_input_at(id, {std::nullopt, "", {inputs::InputSettings::Bool{false}}}, 0);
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

// An id whose bytes are all `fill` but the one at `index`.
template <class Id> Id id_with(std::uint8_t fill, std::size_t index, std::uint8_t byte)
{
    std::array<std::uint8_t, 16> bytes;
    bytes.fill(fill);
    bytes[index] = byte;
    return Id{base::Uuid(bytes)};
}

// Where `key` stands in `keys`, as the byte that marks it.
template <class Key> std::uint8_t position_in(const std::vector<Key>& keys, const Key& key)
{
    return static_cast<std::uint8_t>(std::ranges::find(keys, key) - keys.begin());
}

// Keys listed in ascending order are put into the live map in several orders and map sizes; the stored map
// must list them as given. Each map runs its own table.
template <class Key, class Fill, class Read>
void expect_key_order(const std::vector<Key>& ascending, Fill fill, Read read)
{
    std::vector<std::size_t> order(ascending.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    for (const bool reverse : {false, true})
        for (const std::size_t buckets : {1u, 7u, 128u})
        {
            SCOPED_TRACE(testing::Message()
                         << (reverse ? "reversed" : "forward") << ", " << buckets << " buckets");
            std::vector<Key> insertion;
            for (std::size_t i = 0; i < order.size(); ++i)
                insertion.push_back(ascending[reverse ? order.size() - 1 - i : i]);
            EXPECT_EQ(read(fill(insertion, buckets)), ascending);
        }
}

TEST(StoredKeyOrder, TextIdentifiersCompareAsBytesWithAPrefixFirst)
{
    const std::vector<std::vector<std::string>> rows = {
        {"a", "ab", "b"},
        {"", "bpm", "bpm:", "bpm:2", "bpmx"},
        // Bytes above 0x7f order after ASCII, as unsigned numbers.
        {"Z", "z", "z\x7f", "\xc3\xa9"},
        {"enabled:0a", "enabled:0a0", "enabled:a0"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::PrintToString(row));
        std::vector<CoreInputId> ids;
        for (const std::string& text : row)
            ids.push_back(CoreInputId::checked(text));
        expect_key_order(
            ids,
            [](const std::vector<CoreInputId>& keys, std::size_t buckets)
            {
                Clip clip = Clip::create(std::nullopt, core::AnyClipCore(core::sequence::SequenceCore{{}}));
                clip.core_input_values.rehash(buckets);
                for (const CoreInputId& key : keys)
                    clip.core_input_values.emplace(key, ScalarValue::integer(0));
                return clip.to_stored();
            },
            [](const records::ClipV14& stored)
            {
                std::vector<CoreInputId> out;
                for (const auto& entry : stored.core_input_values)
                    out.push_back(entry.first);
                return out;
            });
    }
}

TEST(StoredKeyOrder, UuidsCompareByTheirBytesFirstByteMostSignificant)
{
    const std::vector<std::vector<InstanceId>> rows = {
        // Only the first byte differs.
        {id_with<InstanceId>(0x55, 0, 0x00), id_with<InstanceId>(0x55, 0, 0x0f),
         id_with<InstanceId>(0x55, 0, 0x10), id_with<InstanceId>(0x55, 0, 0xff)},
        // Only the last byte differs.
        {id_with<InstanceId>(0x55, 15, 0x00), id_with<InstanceId>(0x55, 15, 0x7f),
         id_with<InstanceId>(0x55, 15, 0x80), id_with<InstanceId>(0x55, 15, 0xff)},
        // The first byte outweighs every later one.
        {id_with<InstanceId>(0xff, 0, 0x01), id_with<InstanceId>(0x00, 0, 0x02)},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.front().to_string());
        expect_key_order(
            row,
            [](const std::vector<InstanceId>& keys, std::size_t buckets)
            {
                ClipInstance instance{id_of<ClipId>(1), {}, {}};
                instance.input_values.rehash(buckets);
                Clip clip = Clip::create(std::nullopt, core::AnyClipCore(core::sequence::SequenceCore{keys}));
                clip.instances.rehash(buckets);
                for (const InstanceId& key : keys)
                {
                    instance.input_values.emplace(ClipInputId{key.uuid}, ScalarValue::boolean(true));
                    clip.instances.emplace(key, ClipInstance{id_of<ClipId>(1), {}, {}});
                }
                clip.instances.emplace(id_of<InstanceId>(0), instance);
                return clip.to_stored();
            },
            [](const records::ClipV14& stored)
            {
                // The instances (without the one holding the input values) and the input values must agree.
                std::vector<InstanceId> instances;
                for (const auto& entry : stored.instances)
                    if (entry.first != id_of<InstanceId>(0))
                        instances.push_back(entry.first);
                std::vector<InstanceId> values;
                for (const auto& entry : stored.instances.at(id_of<InstanceId>(0)).input_values)
                    values.push_back(InstanceId{entry.first.uuid});
                EXPECT_EQ(values, instances);
                return instances;
            });
    }
}

mixer::ChannelSource core_output(std::string_view name)
{
    return {mixer::ChannelSource::CoreOutput{OutputId::checked(name)}};
}
mixer::ChannelSource instance_output(std::uint8_t instance, std::string_view name)
{
    return {mixer::ChannelSource::InstanceOutput{id_of<InstanceId>(instance), OutputId::checked(name)}};
}

TEST(StoredKeyOrder, ChannelSourcesPutCoreOutputsFirstThenInstanceAndName)
{
    const std::vector<std::vector<mixer::ChannelSource>> rows = {
        {core_output("output"), instance_output(0x00, "a")},
        {core_output("a"), core_output("output"), core_output("output2")},
        {instance_output(0x10, "b"), instance_output(0x10, "ba"), instance_output(0x11, "a")},
        {core_output("zz"), instance_output(0x01, ""), instance_output(0xf0, "output")},
    };
    for (std::size_t row = 0; row < rows.size(); ++row)
    {
        SCOPED_TRACE(row);
        expect_key_order(
            rows[row],
            [&](const std::vector<mixer::ChannelSource>& keys, std::size_t buckets)
            {
                Connections connections;
                connections.outputs.rehash(buckets);
                for (const mixer::ChannelSource& key : keys)
                    connections.outputs.emplace(key, id_of<ChannelId>(position_in(rows[row], key)));
                return Clip::connections_to_stored(connections);
            },
            [&](const records::ConnectionsV13& stored)
            {
                // Each source keeps the channel it was routed to, which names its row position.
                std::vector<mixer::ChannelSource> out;
                for (const auto& [source, channel] : stored.outputs)
                {
                    out.push_back(rows[row].at(channel.uuid.bytes()[0]));
                    EXPECT_TRUE(source == stored_channel_source(out.back()));
                }
                return out;
            });
    }
}

InputPath core_input(std::string_view name)
{
    return {InputPath::CoreInput{CoreInputId::checked(name)}};
}
InputPath instance_input(std::uint8_t instance, std::uint8_t input)
{
    return {InputPath::InstanceInput{id_of<InstanceId>(instance), id_of<ClipInputId>(input)}};
}
InputPath instance_context(std::uint8_t instance)
{
    return {InputPath::InstanceContext{id_of<InstanceId>(instance), context::ContextKind::tempo}};
}
InputPath device_param(std::uint8_t channel, std::uint8_t step, std::string_view param)
{
    return {InputPath::DeviceParam{
        {id_of<ChannelId>(channel), id_of<StepId>(step), DeviceParamId::checked(param)}}};
}
InputPath modulator_param(std::uint8_t modulator, std::string_view param)
{
    return {InputPath::ModulatorParam{id_of<ModulatorId>(modulator), ModulatorParamId::checked(param)}};
}

TEST(StoredKeyOrder, TargetsGoByKindThenFieldByField)
{
    const std::vector<std::vector<InputPath>> rows = {
        // One of each kind, the later kinds with smaller identifiers.
        {core_input("zz"), instance_input(0xf0, 0xf0), instance_context(0x80), device_param(0x10, 0x10, "a"),
         modulator_param(0x00, "a")},
        {instance_input(0x01, 0xff), instance_input(0x02, 0x00), instance_context(0x00),
         instance_context(0x01)},
        // Same channel and step: by parameter name; otherwise channel, then step.
        {device_param(0x01, 0xff, "z"), device_param(0x02, 0x01, "gain"), device_param(0x02, 0x01, "gain2"),
         device_param(0x02, 0x02, "a")},
        {modulator_param(0x01, "rate"), modulator_param(0x02, "frequency"), modulator_param(0x02, "rate")},
    };
    for (std::size_t row = 0; row < rows.size(); ++row)
    {
        SCOPED_TRACE(row);
        expect_key_order(
            rows[row],
            [&](const std::vector<InputPath>& keys, std::size_t buckets)
            {
                Connections connections;
                connections.modulations.rehash(buckets);
                for (const InputPath& key : keys)
                    connections.modulations[key].base =
                        Source::modulator(id_of<ModulatorId>(position_in(rows[row], key)));
                return Clip::connections_to_stored(connections);
            },
            [&](const records::ConnectionsV13& stored)
            {
                // Each key's base names its row position; the stored path must be that key's copy.
                std::vector<InputPath> out;
                for (const auto& [path, modulation] : stored.modulations)
                {
                    out.push_back(rows[row].at(std::get<ModulatorId>(*modulation.base).uuid.bytes()[0]));
                    EXPECT_TRUE(path == stored_path(out.back()));
                }
                return out;
            });
    }
}

// The walk visits each entry once, copying the target, the base and the sources with their mappings.
TEST(StoredModulationsNext, CopiesEachEntryOnceThenEnds)
{
    ModulationMap modulations;
    modulations[core_input("bpm")] = {std::nullopt, {{Source::context(context::ContextKind::tempo), {}}}};
    modulations[modulator_param(0x05, "frequency")] = {Source::input(id_of<ClipInputId>(0x07)), {}};
    StoredModulations walk(modulations);
    std::vector<StoredModulationEntry> seen;
    while (auto entry = stored_modulations_next(walk))
        seen.push_back(std::move(*entry));
    EXPECT_FALSE(stored_modulations_next(walk).has_value());
    std::ranges::sort(seen, {}, &StoredModulationEntry::first);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].first == records::InputPathV11(CoreInputId::checked("bpm")));
    EXPECT_TRUE(
        seen[0].second ==
        (records::ModulationV13{std::nullopt, {{records::ContextKindV11::tempo, records::BoolMappingV1{}}}}));
    EXPECT_TRUE(seen[1].first == records::InputPathV11(records::ModulatorParamPathV11{
                                     id_of<ModulatorId>(0x05), ModulatorParamId::checked("frequency")}));
    EXPECT_TRUE(seen[1].second == (records::ModulationV13{id_of<ClipInputId>(0x07), {}}));
}

} // namespace
