#pragma once
// Stored connections of older files: version 1 (read from the parsed document), 2 and 3, 4, 5 to 7, 8 to 10,
// and 11 and 12. "inputs" holds each target's sources, "bases" (from version 4) each target's base source,
// "outputs" the channel each clip output feeds. Versions 1 to 4 keep these lists as written; from version 5
// on they are maps that refuse a repeated key, and no source drives one target twice. Plain values, any
// thread.

#include "base/src/json/union.h"
#include "corvane/src/document/storage/records/checks.h"
#include "corvane/src/document/storage/records/connections.h"
#include "corvane/src/document/storage/records/modulation.h"
#include "corvane/src/document/storage/records/out_of_line.h"
#include "corvane/src/document/storage/records/paths.h"
#include "corvane/src/document/storage/records/paths_v1_to_v5.h"
#include "corvane/src/document/storage/records/value_codecs.h"

#include <compare>
#include <map>
#include <utility>
#include <variant>
#include <vector>

namespace corvane::document::storage::records
{

// A modulator driving a target (versions 1 to 7). A source is the same as another when its modulator is.
struct ModulationSourceV1
{
    ModulatorId modulator;
    ModulationMappingV1 mapping;

    friend bool operator==(const ModulationSourceV1&, const ModulationSourceV1&) = default;

    // The sources of one target in the "inputs" of versions 2 to 7.
    static base::Result<std::vector<ModulationSourceV1>> deserialize(base::json::Source& reader);
    // The whole "inputs" of version 1: (target, sources) pairs as written, repeats kept.
    static base::Result<std::vector<std::pair<InputPathV1, std::vector<ModulationSourceV1>>>>
    deserialize_from_value(const base::json::Value& value);
};
constexpr auto json_record(std::type_identity<ModulationSourceV1>)
{
    using base::json::field;
    return base::json::record<ModulationSourceV1>("ModulationSourceV1",
                                                  field<&ModulationSourceV1::modulator>("modulator"),
                                                  field<&ModulationSourceV1::mapping>("mapping"));
}

// What drives a target in versions 8 to 10: a clip input or a modulator.
struct ModulationSourceKindV8 : std::variant<ClipInputId, ModulatorId>
{
    using variant::variant;

    friend auto operator<=>(const ModulationSourceKindV8&, const ModulationSourceKindV8&) = default;
};
constexpr auto json_union(std::type_identity<ModulationSourceKindV8>)
{
    using base::json::variant;
    return base::json::external_union<ModulationSourceKindV8>("ModulationSourceKindV8", variant<0>("input"),
                                                              variant<1>("modulator"));
}
// "input <id>", "modulator <id>".
std::string source_text(const ModulationSourceKindV8& kind);

// A source is the same as another when its kind and id are; the mapping does not count.
struct ModulationSourceV8
{
    ModulationSourceKindV8 source;
    ModulationMappingV1 mapping;

    friend bool operator==(const ModulationSourceV8&, const ModulationSourceV8&) = default;
};
constexpr auto json_record(std::type_identity<ModulationSourceV8>)
{
    using base::json::field;
    return base::json::record<ModulationSourceV8>("ModulationSourceV8",
                                                  field<&ModulationSourceV8::source>("source"),
                                                  field<&ModulationSourceV8::mapping>("mapping"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::ModulationSourceV1>
    : corvane::document::storage::records::OutOfLineCodec<
          corvane::document::storage::records::ModulationSourceV1>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::ModulationSourceV1>;
template <>
struct base::json::Codec<corvane::document::storage::records::ModulationSourceV8>
    : corvane::document::storage::records::OutOfLineCodec<
          corvane::document::storage::records::ModulationSourceV8>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::ModulationSourceV8>;

namespace corvane::document::storage::records
{

// Output routing: (channel, source) pairs as written (versions 1 to 4), or the channel of each source
// (versions 5 on).
using ChannelSourcePairsV1 = std::vector<std::pair<ChannelId, ChannelSourceV1>>;
using ChannelSourceMapV1 = std::map<ChannelSourceV1, ChannelId>;
using ChannelSourcePairsCodec = PairList<ChannelId, ChannelSourceV1>;
using ChannelSourceMapCodec = PairListMap<ChannelSourceV1, ChannelId, false>;

base::Result<ChannelSourcePairsV1> read_channel_source_pairs(base::json::Source& reader);
base::Result<ChannelSourceMapV1> read_channel_source_map(base::json::Source& reader);
base::Result<ChannelSourcePairsV1> read_channel_source_pairs_from_value(const base::json::Value& value);

using ConnectionInputsV1 = std::vector<std::pair<InputPathV1, std::vector<ModulationSourceV1>>>;
using ConnectionInputsV2 = std::vector<std::pair<InputPathV2, std::vector<ModulationSourceV1>>>;
using ConnectionBasesV4 = std::vector<std::pair<InputPathV2, ModulatorId>>;

base::Result<ConnectionInputsV2> read_connection_inputs_v2(base::json::Source& reader);
base::Result<ConnectionBasesV4> read_connection_bases_v4(base::json::Source& reader);

struct ConnectionsV1
{
    ConnectionInputsV1 inputs;
    ChannelSourcePairsV1 outputs;

    friend bool operator==(const ConnectionsV1&, const ConnectionsV1&) = default;

    static base::Result<ConnectionsV1> deserialize_from_value(const base::json::Value& value);
};
constexpr auto json_record(std::type_identity<ConnectionsV1>)
{
    using base::json::field;
    return base::json::record<ConnectionsV1>(
        "ConnectionsV1",
        field<&ConnectionsV1::inputs, PairList<InputPathV1, std::vector<ModulationSourceV1>>>("inputs"),
        field<&ConnectionsV1::outputs, ChannelSourcePairsCodec>("outputs"));
}

// Versions 2 and 3.
struct ConnectionsV2
{
    ConnectionInputsV2 inputs;
    ChannelSourcePairsV1 outputs;

    friend bool operator==(const ConnectionsV2&, const ConnectionsV2&) = default;
};
constexpr auto json_record(std::type_identity<ConnectionsV2>)
{
    using base::json::field;
    return base::json::record<ConnectionsV2>(
        "ConnectionsV2",
        field<&ConnectionsV2::inputs, PairList<InputPathV2, std::vector<ModulationSourceV1>>>("inputs"),
        field<&ConnectionsV2::outputs, ChannelSourcePairsCodec>("outputs"));
}

struct ConnectionsV4
{
    ConnectionInputsV2 inputs;
    ConnectionBasesV4 bases;
    ChannelSourcePairsV1 outputs;

    friend bool operator==(const ConnectionsV4&, const ConnectionsV4&) = default;
};
constexpr auto json_record(std::type_identity<ConnectionsV4>)
{
    using base::json::field;
    return base::json::record<ConnectionsV4>(
        "ConnectionsV4",
        field<&ConnectionsV4::inputs, PairList<InputPathV2, std::vector<ModulationSourceV1>>>("inputs"),
        field<&ConnectionsV4::bases, PairList<InputPathV2, ModulatorId>>("bases"),
        field<&ConnectionsV4::outputs, ChannelSourcePairsCodec>("outputs"));
}

// The checked maps of versions 5 to 12: every entry is read, then a repeated target is refused, then the
// targets are walked in key order and the first source met twice within one target's list is refused.
using ConnectionInputsV5 = std::map<InputPathV5, std::vector<ModulationSourceV1>>;
using ConnectionInputsV8 = std::map<InputPathV5, std::vector<ModulationSourceV8>>;
using ConnectionInputsV11 = std::map<InputPathV11, std::vector<ModulationSourceV11>>;
using ConnectionBasesV5 = std::map<InputPathV5, ModulatorId>;
using ConnectionBasesV8 = std::map<InputPathV5, ModulationSourceKindV8>;
using ConnectionBasesV11 = std::map<InputPathV11, ModulationSourceKindV11>;

// "modulator <id> drives <target> more than once".
base::Result<void> check_stored(const ConnectionInputsV5& inputs);
// "input <id> drives <target> more than once", or "modulator <id> …".
base::Result<void> check_stored(const ConnectionInputsV8& inputs);
// "Modulator(ModulatorId(<id>)) drives <target> more than once", and so on for each kind.
base::Result<void> check_stored(const ConnectionInputsV11& inputs);

using ConnectionInputsCodecV5 =
    CheckedCodec<ConnectionInputsV5, PairListMap<InputPathV5, std::vector<ModulationSourceV1>, true>>;
using ConnectionInputsCodecV8 =
    CheckedCodec<ConnectionInputsV8, PairListMap<InputPathV5, std::vector<ModulationSourceV8>, true>>;
using ConnectionInputsCodecV11 =
    CheckedCodec<ConnectionInputsV11, PairListMap<InputPathV11, std::vector<ModulationSourceV11>, true>>;

base::Result<ConnectionInputsV5> read_connection_inputs_v5(base::json::Source& reader);
base::Result<ConnectionInputsV8> read_connection_inputs_v8(base::json::Source& reader);
base::Result<ConnectionInputsV11> read_connection_inputs_v11(base::json::Source& reader);
base::Result<ConnectionBasesV5> read_connection_bases_v5(base::json::Source& reader);
base::Result<ConnectionBasesV8> read_connection_bases_v8(base::json::Source& reader);
base::Result<ConnectionBasesV11> read_connection_bases_v11(base::json::Source& reader);

// Versions 5 to 7.
struct ConnectionsV5
{
    ConnectionInputsV5 inputs;
    ConnectionBasesV5 bases;
    ChannelSourceMapV1 outputs;

    friend bool operator==(const ConnectionsV5&, const ConnectionsV5&) = default;
};
constexpr auto json_record(std::type_identity<ConnectionsV5>)
{
    using base::json::field;
    return base::json::record<ConnectionsV5>(
        "ConnectionsV5", field<&ConnectionsV5::inputs, ConnectionInputsCodecV5>("inputs"),
        field<&ConnectionsV5::bases, PairListMap<InputPathV5, ModulatorId, true>>("bases"),
        field<&ConnectionsV5::outputs, ChannelSourceMapCodec>("outputs"));
}

// Versions 8 to 10.
struct ConnectionsV8
{
    ConnectionInputsV8 inputs;
    ConnectionBasesV8 bases;
    ChannelSourceMapV1 outputs;

    friend bool operator==(const ConnectionsV8&, const ConnectionsV8&) = default;
};
constexpr auto json_record(std::type_identity<ConnectionsV8>)
{
    using base::json::field;
    return base::json::record<ConnectionsV8>(
        "ConnectionsV8", field<&ConnectionsV8::inputs, ConnectionInputsCodecV8>("inputs"),
        field<&ConnectionsV8::bases, PairListMap<InputPathV5, ModulationSourceKindV8, true>>("bases"),
        field<&ConnectionsV8::outputs, ChannelSourceMapCodec>("outputs"));
}

// Versions 11 and 12.
struct ConnectionsV11
{
    ConnectionInputsV11 inputs;
    ConnectionBasesV11 bases;
    ChannelSourceMapV1 outputs;

    friend bool operator==(const ConnectionsV11&, const ConnectionsV11&) = default;
};
constexpr auto json_record(std::type_identity<ConnectionsV11>)
{
    using base::json::field;
    return base::json::record<ConnectionsV11>(
        "ConnectionsV11", field<&ConnectionsV11::inputs, ConnectionInputsCodecV11>("inputs"),
        field<&ConnectionsV11::bases, PairListMap<InputPathV11, ModulationSourceKindV11, true>>("bases"),
        field<&ConnectionsV11::outputs, ChannelSourceMapCodec>("outputs"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::ConnectionsV1>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::ConnectionsV1>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::ConnectionsV1>;
template <>
struct base::json::Codec<corvane::document::storage::records::ConnectionsV2>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::ConnectionsV2>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::ConnectionsV2>;
template <>
struct base::json::Codec<corvane::document::storage::records::ConnectionsV4>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::ConnectionsV4>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::ConnectionsV4>;
template <>
struct base::json::Codec<corvane::document::storage::records::ConnectionsV5>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::ConnectionsV5>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::ConnectionsV5>;
template <>
struct base::json::Codec<corvane::document::storage::records::ConnectionsV8>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::ConnectionsV8>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::ConnectionsV8>;
template <>
struct base::json::Codec<corvane::document::storage::records::ConnectionsV11>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::ConnectionsV11>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::ConnectionsV11>;
