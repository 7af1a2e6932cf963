// The codecs of the connections of versions 1 to 4, which keep their lists as written, and the readers of
// the output lists every version shares, compiled once. Any thread; no state.

#include "corvane/src/document/storage/records/connections_v1_to_v12.h"

#include "base/src/json/io.h"
#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

// Two routes lead into these codecs: the version 1 entry points walk an already parsed value, the
// others pull from a running reader. Types with a codec of their own go through it by type alone;
// the pair lists are plain vectors and maps, so each call names the codec that fixes their stored
// form.
template struct OutOfLineCodec<ModulationSourceV1>;
template struct OutOfLineCodec<ConnectionsV1>;
template struct OutOfLineCodec<ConnectionsV2>;
template struct OutOfLineCodec<ConnectionsV4>;

namespace
{
template <class T, class C> base::Result<T> read_from_value(const base::json::Value& value)
{
    // Wraps the parsed value as a source, so that the codecs serving the readers serve it too.
    base::json::ValueSource source(value, base::json::Flavour::document);
    T out{};
    // The cast makes a codec whose read is a template on the source type deduce the base class,
    // not ValueSource.
    BASE_JSON_TRY(C::read(static_cast<base::json::Source&>(source), out));
    return out;
}
} // namespace

base::Result<ChannelSourceV1> ChannelSourceV1::deserialize_from_value(const base::json::Value& value)
{
    return base::json::read_tree<ChannelSourceV1>(value, base::json::Flavour::document);
}

base::Result<ChannelSourcePairsV1> read_channel_source_pairs(base::json::Source& reader)
{
    return base::json::read_value<ChannelSourcePairsV1, ChannelSourcePairsCodec>(reader);
}

// Keyed by the second element of each pair: [1, a], [2, a] is refused here but kept as two entries
// by the pair reader, while [1, a], [1, b] passes both.
base::Result<ChannelSourceMapV1> read_channel_source_map(base::json::Source& reader)
{
    return base::json::read_value<ChannelSourceMapV1, ChannelSourceMapCodec>(reader);
}

base::Result<ChannelSourcePairsV1> read_channel_source_pairs_from_value(const base::json::Value& value)
{
    return read_from_value<ChannelSourcePairsV1, ChannelSourcePairsCodec>(value);
}

base::Result<std::vector<ModulationSourceV1>> ModulationSourceV1::deserialize(base::json::Source& reader)
{
    // A modulator listed twice passes here; from version 5 on, check_stored refuses it once the
    // whole map is read.
    return base::json::read_value<std::vector<ModulationSourceV1>,
                                  base::json::Codec<std::vector<ModulationSourceV1>>>(reader);
}

// ConnectionInputsV1 must stay the same type as the vector of pairs spelled out in the class,
// which is declared before the alias.
base::Result<ConnectionInputsV1> ModulationSourceV1::deserialize_from_value(const base::json::Value& value)
{
    return read_from_value<ConnectionInputsV1, PairList<InputPathV1, std::vector<ModulationSourceV1>>>(value);
}

base::Result<ConnectionInputsV2> read_connection_inputs_v2(base::json::Source& reader)
{
    return base::json::read_value<ConnectionInputsV2, PairList<InputPathV2, std::vector<ModulationSourceV1>>>(
        reader);
}

base::Result<ConnectionBasesV4> read_connection_bases_v4(base::json::Source& reader)
{
    return base::json::read_value<ConnectionBasesV4, PairList<InputPathV2, ModulatorId>>(reader);
}

base::Result<ConnectionsV1> ConnectionsV1::deserialize_from_value(const base::json::Value& value)
{
    return base::json::read_tree<ConnectionsV1>(value, base::json::Flavour::document);
}

} // namespace corvane::document::storage::records
