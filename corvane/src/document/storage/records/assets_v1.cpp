// The codecs of the older asset registry, compiled once. Any thread; no state.

#include "corvane/src/document/storage/records/assets_v1.h"

#include "base/src/json/io.h"
#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

template struct OutOfLineCodec<AssetEntryV1>;

base::Result<AssetRegistryV1> AssetRegistryV1::deserialize_from_value(const base::json::Value& value)
{
    return base::json::read_tree<AssetRegistryV1>(value, base::json::Flavour::document);
}

} // namespace corvane::document::storage::records
