// The codecs of the patches, input values and instances of versions 1 to 7, compiled once. Any thread; no
// state.

#include "corvane/src/document/storage/records/patch_v1_to_v7.h"

#include "base/src/json/io.h"
#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

// Reads older patches, input values and instances by two routes that end in the same per-type
// codecs. Stored text goes from each deserialize to read_value; an already parsed value goes
// through read_from_value to read_tree. The header declares these five codecs extern, so other
// files that include it link to the members instantiated here, and dropping a line leaves them
// unresolved. Every entry point passes a failed read back as its Result.
template struct OutOfLineCodec<ModulatorContentV1>;
template struct OutOfLineCodec<ModulatorContentV5>;
template struct OutOfLineCodec<PatchV1>;
template struct OutOfLineCodec<PatchV5>;
template struct OutOfLineCodec<InstanceV1>;

namespace
{
// Sets the document flavour in one place, so every entry point below that takes a parsed value
// reads under the same rules.
template <class T> base::Result<T> read_from_value(const base::json::Value& value)
{
    return base::json::read_tree<T>(value, base::json::Flavour::document);
}
} // namespace

// The single key picks the alternative: {"number": 0.5} gives the float at index 1, {"bool": true}
// the bool at index 0.
base::Result<InputValueV1> InputValueV1::deserialize(base::json::Source& reader)
{
    return base::json::read_value<InputValueV1>(reader);
}

base::Result<InputValueV1> InputValueV1::deserialize_from_value(const base::json::Value& value)
{
    return read_from_value<InputValueV1>(value);
}

base::Result<ModulatorContentV1> ModulatorContentV1::deserialize_from_value(const base::json::Value& value)
{
    return read_from_value<ModulatorContentV1>(value);
}

// Nothing here checks "order" against "modulators", so callers must cope with an id found in only
// one of them.
base::Result<PatchV1> PatchV1::deserialize(base::json::Source& reader)
{
    return base::json::read_value<PatchV1>(reader);
}

base::Result<PatchV1> PatchV1::deserialize_from_value(const base::json::Value& value)
{
    return read_from_value<PatchV1>(value);
}

base::Result<PatchV5> PatchV5::deserialize(base::json::Source& reader)
{
    return base::json::read_value<PatchV5>(reader);
}

base::Result<std::map<ModulatorId, ModulatorV1>> read_patch_modulators_v1(base::json::Source& reader)
{
    return base::json::read_value<std::map<ModulatorId, ModulatorV1>>(reader);
}

base::Result<std::map<ModulatorId, ModulatorV1>>
read_patch_modulators_v1_from_value(const base::json::Value& value)
{
    return read_from_value<std::map<ModulatorId, ModulatorV1>>(value);
}

base::Result<std::map<ModulatorId, ModulatorV5>> read_patch_modulators_v5(base::json::Source& reader)
{
    return base::json::read_value<std::map<ModulatorId, ModulatorV5>>(reader);
}

// Unlike the other deserialize members, this returns a whole map rather than one object of its own
// type; a single instance is read by the codec instantiated above.
base::Result<std::map<InstanceId, InstanceV1>> InstanceV1::deserialize(base::json::Source& reader)
{
    return base::json::read_value<std::map<InstanceId, InstanceV1>>(reader);
}

base::Result<std::map<InstanceId, InstanceV1>>
InstanceV1::deserialize_from_value(const base::json::Value& value)
{
    return read_from_value<std::map<InstanceId, InstanceV1>>(value);
}

} // namespace corvane::document::storage::records
