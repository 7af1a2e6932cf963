// The codecs and checks of the connections of versions 5 to 12, whose lists are maps that refuse a repeated
// key, compiled once. Any thread; no state.

#include "corvane/src/document/storage/records/connections_v1_to_v12.h"

#include "base/src/json/io.h"
#include "corvane/src/document/debug_text.h"
#include "corvane/src/document/storage/records/out_of_line_codec.h"

#include <set>

namespace corvane::document::storage::records
{

// Explicitly instantiates four codecs, checks that no modulation source is listed twice for one
// target, and reads the input and base maps of three stored forms. A map key can repeat only
// across entries, so a repeat inside one target's list needs the separate check_stored walk. The
// overloads differ only in what they compare and how they word a repeat. The read functions pass
// the caller's reader to read_value with the codec named outright.
template struct OutOfLineCodec<ModulationSourceV8>;
template struct OutOfLineCodec<ConnectionsV5>;
template struct OutOfLineCodec<ConnectionsV8>;
template struct OutOfLineCodec<ConnectionsV11>;

namespace
{
// Walks the targets in key order and each target's sources in list order; `identity` gives what makes two
// sources the same and `describe` how a repeated one is named.
template <class Map, class Identity, class Describe>
base::Result<void> check_sources_once(const Map& inputs, Identity identity, Describe describe)
{
    for (const auto& [target, sources] : inputs)
    {
        // A fresh set for each target lets one source drive several targets. The call on
        // sources.front() stands inside decltype and is never run, so an empty list is fine here.
        std::set<std::decay_t<decltype(identity(sources.front()))>> seen;
        // The first repeat ends the walk: for sources A, B, A the third insert reports false and
        // the message names A and this target; later targets are not looked at.
        for (const auto& source : sources)
            if (!seen.insert(identity(source)).second)
                return base::fail_message(drives_more_than_once(describe(source), debug_text(target)));
    }
    return {};
}
} // namespace

std::string source_text(const ModulationSourceKindV8& kind)
{
    if (const auto* input = std::get_if<ClipInputId>(&kind))
        return "input " + input->to_string();
    // std::get throws if the kind holds neither a clip input nor a modulator, so a further
    // alternative would need its own branch above.
    return "modulator " + std::get<ModulatorId>(kind).to_string();
}

base::Result<void> check_stored(const ConnectionInputsV5& inputs)
{
    // Sources of this form are told apart by modulator id alone.
    return check_sources_once(
        inputs, [](const ModulationSourceV1& source) { return source.modulator; },
        [](const ModulationSourceV1& source) { return "modulator " + source.modulator.to_string(); });
}

base::Result<void> check_stored(const ConnectionInputsV8& inputs)
{
    // The whole source value is the identity here, since it may be an input or a modulator.
    return check_sources_once(
        inputs, [](const ModulationSourceV8& source) { return source.source; },
        [](const ModulationSourceV8& source) { return source_text(source.source); });
}

base::Result<void> check_stored(const ConnectionInputsV11& inputs)
{
    return check_sources_once(
        inputs, [](const ModulationSourceV11& source) { return source.source; },
        [](const ModulationSourceV11& source) { return debug_text(source.source); });
}

base::Result<ConnectionInputsV5> read_connection_inputs_v5(base::json::Source& reader)
{
    return base::json::read_value<ConnectionInputsV5, ConnectionInputsCodecV5>(reader);
}

base::Result<ConnectionInputsV8> read_connection_inputs_v8(base::json::Source& reader)
{
    return base::json::read_value<ConnectionInputsV8, ConnectionInputsCodecV8>(reader);
}

base::Result<ConnectionInputsV11> read_connection_inputs_v11(base::json::Source& reader)
{
    return base::json::read_value<ConnectionInputsV11, ConnectionInputsCodecV11>(reader);
}

base::Result<ConnectionBasesV5> read_connection_bases_v5(base::json::Source& reader)
{
    // A base holds a single source per path, so there is no list inside it to check for repeats.
    return base::json::read_value<ConnectionBasesV5, PairListMap<InputPathV5, ModulatorId, true>>(reader);
}

base::Result<ConnectionBasesV8> read_connection_bases_v8(base::json::Source& reader)
{
    // Keeps the V5 path type and widens only the source, from a modulator id to either kind.
    return base::json::read_value<ConnectionBasesV8, PairListMap<InputPathV5, ModulationSourceKindV8, true>>(
        reader);
}

base::Result<ConnectionBasesV11> read_connection_bases_v11(base::json::Source& reader)
{
    return base::json::read_value<ConnectionBasesV11,
                                  PairListMap<InputPathV11, ModulationSourceKindV11, true>>(reader);
}

} // namespace corvane::document::storage::records
