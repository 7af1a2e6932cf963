// The order of every stored map's keys: text identifiers byte by byte with a prefix first, UUIDs by their
// bytes, channel sources core outputs first then by instance and name, targets by kind then field by field,
// whatever order and bucket count the live hash map holds them in; the building of a stored map, each entry
// converted once and in key order; and the walk that copies the modulations.

#include "base/src/flat_map.h"
#include "base/testing/alloc_counter.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/stored_modulations.h"
#include "corvane/src/document/clip/stored_order.h"
#include "corvane/src/document/clip/stored_values.h"
#include "corvane/src/document/storage/records/clip.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace document_clip_stored_key_order_test
{

using namespace corvane::document;
using namespace corvane::document::clip;
namespace records = corvane::document::storage::records;
using corvane_test::id_of;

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

// A hash map gets `buckets` buckets, which changes the order it walks its keys in; a map kept in key order
// has no such order to vary.
template <class Map> void set_buckets(Map& map, std::size_t buckets)
{
    if constexpr (requires { map.rehash(buckets); })
        map.rehash(buckets);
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
                set_buckets(clip.core_input_values, buckets);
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
                set_buckets(instance.input_values, buckets);
                Clip clip = Clip::create(std::nullopt, core::AnyClipCore(core::sequence::SequenceCore{keys}));
                set_buckets(clip.instances, buckets);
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
                set_buckets(connections.outputs, buckets);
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

// The live routes are walked in their keys' order, which the mixer analysis lists a channel's routed inputs
// in: it must be the stored order, whatever order the routes were made in.
TEST(StoredKeyOrder, LiveRoutesWalkInTheStoredOrder)
{
    const std::vector<std::vector<mixer::ChannelSource>> rows = {
        {core_output("zz"), instance_output(0x00, "a")},
        {core_output("a"), core_output("output"), core_output("output2")},
        // The instance before the output, then the output's bytes.
        {instance_output(0x10, "b"), instance_output(0x10, "ba"), instance_output(0x11, "a")},
        // Instances by their bytes as unsigned numbers, the first byte most significant.
        {instance_output(0x7f, "z"), instance_output(0x80, "a"), instance_output(0xf0, "")},
        {{mixer::ChannelSource::InstanceOutput{id_with<InstanceId>(0x00, 15, 0xff), OutputId::checked("o")}},
         {mixer::ChannelSource::InstanceOutput{id_with<InstanceId>(0x01, 15, 0x00), OutputId::checked("o")}}},
    };
    for (std::size_t at = 0; at < rows.size(); ++at)
    {
        SCOPED_TRACE(at);
        const std::vector<mixer::ChannelSource>& row = rows[at];
        for (std::size_t i = 0; i < row.size(); ++i)
            for (std::size_t j = 0; j < row.size(); ++j)
            {
                SCOPED_TRACE(testing::Message() << i << " against " << j);
                EXPECT_EQ(row[i] <=> row[j], i <=> j);
                EXPECT_EQ(row[i] == row[j], i == j);
                EXPECT_EQ(stored_channel_source(row[i]) <=> stored_channel_source(row[j]), i <=> j);
            }
        Connections connections;
        for (std::size_t i = row.size(); i-- > 0;)
            connections.outputs.emplace(row[i], id_of<ChannelId>(static_cast<std::uint8_t>(i)));
        std::vector<mixer::ChannelSource> walked;
        for (const auto& [source, channel] : connections.outputs)
            walked.push_back(source);
        EXPECT_EQ(walked, row);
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
                set_buckets(connections.modulations, buckets);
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

// Builds `Out` (an ordered map or a flat map) from `live`, whose values are their keys' places in
// `ascending`. The stored map must hold every key with its own value; each value must be converted once and
// in key order, so that every entry goes in at the map's end without a search; and the build may allocate
// one node per entry (an ordered map) or one block (a flat map), and at most one list beside them.
template <template <class, class, class...> class Out, class LiveMap>
void expect_built_into(const LiveMap& live, const std::vector<typename LiveMap::key_type>& ascending,
                       const std::vector<int>& places)
{
    using Key = typename LiveMap::key_type;
    std::vector<int> converted;
    converted.reserve(ascending.size());
    std::uint64_t allocations = 0;
    Out<Key, int> stored;
    {
        const vessik_testing::ScopedAllocationCounter counter;
        stored = ordered_map_by_key<int, Out>(live,
                                              [&](int value)
                                              {
                                                  converted.push_back(value);
                                                  return value;
                                              });
        allocations = counter.count();
    }
    EXPECT_EQ(converted, places);
    std::vector<Key> keys;
    std::vector<int> values;
    for (const auto& [key, value] : stored)
    {
        keys.push_back(key);
        values.push_back(value);
    }
    EXPECT_EQ(keys, ascending);
    EXPECT_EQ(values, places);
    const std::uint64_t blocks = std::is_same_v<Out<Key, int>, std::map<Key, int>>
                                     ? ascending.size()
                                     : std::min<std::uint64_t>(ascending.size(), 1);
    EXPECT_GE(allocations, blocks);
    EXPECT_LE(allocations, blocks + 1);
}

// The live map is filled with `ascending`'s keys in several orders and bucket counts, each key's value its
// place in `ascending`, and built into both kinds of stored map.
template <class LiveMap>
void expect_built_in_key_order(const std::vector<typename LiveMap::key_type>& ascending)
{
    std::vector<int> places(ascending.size());
    std::iota(places.begin(), places.end(), 0);
    for (const bool reverse : {false, true})
        for (const std::size_t buckets : {1u, 7u, 128u})
        {
            SCOPED_TRACE(testing::Message()
                         << (reverse ? "reversed" : "forward") << ", " << buckets << " buckets");
            LiveMap live;
            set_buckets(live, buckets);
            for (std::size_t i = 0; i < ascending.size(); ++i)
            {
                const std::size_t place = reverse ? ascending.size() - 1 - i : i;
                live.emplace(ascending[place], places[place]);
            }
            ASSERT_EQ(live.size(), ascending.size());
            {
                SCOPED_TRACE("into an ordered map");
                expect_built_into<std::map>(live, ascending, places);
            }
            {
                SCOPED_TRACE("into a flat map");
                expect_built_into<base::FlatMap>(live, ascending, places);
            }
        }
}

// Ids whose bytes are all `fill` but the first two, which count up from zero: more than the sixteen keys a
// sort finishes by insertion alone.
template <class Id> std::vector<Id> counting_ids(std::size_t count)
{
    std::vector<Id> ids;
    for (std::size_t i = 0; i < count; ++i)
    {
        std::array<std::uint8_t, 16> bytes;
        bytes.fill(0xa5);
        bytes[0] = static_cast<std::uint8_t>(i >> 8);
        bytes[1] = static_cast<std::uint8_t>(i);
        ids.push_back(Id{base::Uuid(bytes)});
    }
    return ids;
}

TEST(OrderedMapByKey, HashMapsOfUuidsBuildInByteOrder)
{
    const std::vector<std::vector<ClipId>> rows = {
        {},
        {id_of<ClipId>(0x80)},
        // Bytes compare unsigned: 0x80 and above after 0x7f, in the first byte and in the last.
        {id_with<ClipId>(0x55, 0, 0x00), id_with<ClipId>(0x55, 0, 0x7f), id_with<ClipId>(0x55, 0, 0x80),
         id_with<ClipId>(0x55, 0, 0xff)},
        {id_with<ClipId>(0x55, 15, 0x00), id_with<ClipId>(0x55, 15, 0x7f), id_with<ClipId>(0x55, 15, 0x80),
         id_with<ClipId>(0x55, 15, 0xff)},
        // The eighth byte ends the first half and the ninth begins the second; each half is big-endian.
        {id_with<ClipId>(0x00, 8, 0x01), id_with<ClipId>(0x00, 7, 0x01), id_with<ClipId>(0x00, 0, 0x01)},
        // Ids sharing their first fifteen bytes.
        {id_with<ClipId>(0xff, 15, 0xfe), id_with<ClipId>(0xff, 15, 0xff)},
        counting_ids<ClipId>(300),
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.size() << " ids");
        expect_built_in_key_order<std::unordered_map<ClipId, int>>(row);
    }
    expect_built_in_key_order<std::unordered_map<AssetId, int>>({AssetId{id_with<ClipId>(0x00, 0, 0x01).uuid},
                                                                 AssetId{id_with<ClipId>(0x00, 0, 0x80).uuid},
                                                                 AssetId{id_of<ClipId>(0xf0).uuid}});
}

// Maps kept in key order: text ids with shared prefixes and UUIDs.
TEST(OrderedMapByKey, MapsKeptInOrderBuildInTheirOwnOrder)
{
    const std::vector<std::vector<std::string>> rows = {
        {},
        {"bpm"},
        {"", "bpm", "bpm:", "bpm:2", "bpmx"},
        {"Z", "z", "z\x7f", "\xc3\xa9"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::PrintToString(row));
        std::vector<CoreInputId> ids;
        for (const std::string& text : row)
            ids.push_back(CoreInputId::checked(text));
        expect_built_in_key_order<base::FlatMap<CoreInputId, int>>(ids);
    }
    expect_built_in_key_order<base::FlatMap<InstanceId, int>>(counting_ids<InstanceId>(40));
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

} // namespace document_clip_stored_key_order_test
