#pragma once
// A clip's stored connections: the modulations keyed by their target and the output routing keyed by the
// clip output feeding each channel, both stored as lists of pairs. Plain values, any thread.

#include "base/src/flat_map.h"
#include "base/src/json/union.h"
#include "corvane/src/document/storage/records/checks.h"
#include "corvane/src/document/storage/records/modulation.h"
#include "corvane/src/document/storage/records/out_of_line.h"
#include "corvane/src/document/storage/records/paths.h"
#include "corvane/src/document/storage/records/value_codecs.h"

#include <compare>
#include <variant>

namespace corvane::document::storage::records
{

struct InstanceOutputV1
{
    InstanceId instance;
    OutputId output;

    friend constexpr auto operator<=>(const InstanceOutputV1&, const InstanceOutputV1&) = default;
};
constexpr auto json_record(std::type_identity<InstanceOutputV1>)
{
    using base::json::field;
    return base::json::record<InstanceOutputV1>("InstanceOutput",
                                                field<&InstanceOutputV1::instance>("instance"),
                                                field<&InstanceOutputV1::output>("output"));
}

// One output of a clip: of its own core, or of one of its instances. Every core output orders before every
// instance output.
struct ChannelSourceV1 : std::variant<OutputId, InstanceOutputV1>
{
    using variant::variant;

    friend auto operator<=>(const ChannelSourceV1&, const ChannelSourceV1&) = default;

    // From the parsed document of version 1, where an instance output is an object only.
    static base::Result<ChannelSourceV1> deserialize_from_value(const base::json::Value& value);
};
constexpr auto json_union(std::type_identity<ChannelSourceV1>)
{
    using base::json::variant;
    return base::json::external_union<ChannelSourceV1>("ChannelSourceV1", variant<0>("core_output"),
                                                       variant<1>("instance_output"));
}
// "CoreOutput(OutputId(\"…\"))", "InstanceOutput { instance: InstanceId(…), output: OutputId(\"…\") }".
void write_debug(DebugWriter& writer, const ChannelSourceV1& source);

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::ChannelSourceV1>
    : corvane::document::storage::records::OutOfLineCodec<
          corvane::document::storage::records::ChannelSourceV1>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::ChannelSourceV1>;

namespace corvane::document::storage::records
{

// Walking the targets in key order: each is driven by a base or a source, and no source (kind and id; the
// mapping does not count) drives it twice. A base may also be one of its sources.
base::Result<void> check_stored(const base::FlatMap<InputPathV11, ModulationV13>& modulations);
// The "modulations" pair list: a repeated target is refused first, wherever it stands, then the checks above.
using ModulationsCodecV13 =
    CheckedCodec<base::FlatMap<InputPathV11, ModulationV13>, PairListMap<InputPathV11, ModulationV13, true>>;
template <class Source>
base::Result<void> read_modulations_v13(Source& source, base::FlatMap<InputPathV11, ModulationV13>& out)
{
    return ModulationsCodecV13::read(source, out);
}

// The output routing, stored as [channel, source] pairs: read keyed by source (a repeated source refused),
// written in channel order, two sources into one channel in source order, so that the text follows the
// channels as a reader sees them.
struct OutputsCodecV13
{
    template <class Source>
    static base::Result<void> read(Source& source, base::FlatMap<ChannelSourceV1, ChannelId>& out)
    {
        return PairListMap<ChannelSourceV1, ChannelId, false>::read(source, out);
    }
    static void write(base::json::Writer& writer, const base::FlatMap<ChannelSourceV1, ChannelId>& outputs);
};

struct ConnectionsV13
{
    // Stored as [target, modulation] pairs.
    base::FlatMap<InputPathV11, ModulationV13> modulations;
    // Stored as [channel, source] pairs: the channel first although the source is the key, so that one
    // output feeds at most one channel.
    base::FlatMap<ChannelSourceV1, ChannelId> outputs;

    friend bool operator==(const ConnectionsV13&, const ConnectionsV13&) = default;
};
constexpr auto json_record(std::type_identity<ConnectionsV13>)
{
    using base::json::field;
    return base::json::record<ConnectionsV13>(
        "ConnectionsV13", field<&ConnectionsV13::modulations, ModulationsCodecV13>("modulations"),
        field<&ConnectionsV13::outputs, OutputsCodecV13>("outputs"));
}

} // namespace corvane::document::storage::records

template <>
struct base::json::Codec<corvane::document::storage::records::ConnectionsV13>
    : corvane::document::storage::records::OutOfLineCodec<corvane::document::storage::records::ConnectionsV13>
{
};
extern template struct corvane::document::storage::records::OutOfLineCodec<
    corvane::document::storage::records::ConnectionsV13>;

namespace corvane::document::storage::records
{

} // namespace corvane::document::storage::records
