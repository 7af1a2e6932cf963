// The codecs of the flat clip trees, compiled once. Any thread; no state.

#include "corvane/src/document/storage/records/flat_tree.h"

#include "base/src/json/io.h"
#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

template struct OutOfLineCodec<TreeNodeV1>;
template struct OutOfLineCodec<ClipTreeV1>;
template struct OutOfLineCodec<ClipTreeV2>;

base::Result<TreeNodesV1> read_tree_nodes_v1_from_value(const base::json::Value& value)
{
    return base::json::read_tree<TreeNodesV1>(value, base::json::Flavour::document);
}

base::Result<ClipTreeV1> ClipTreeV1::deserialize_from_value(const base::json::Value& value)
{
    return base::json::read_tree<ClipTreeV1>(value, base::json::Flavour::document);
}

} // namespace corvane::document::storage::records
