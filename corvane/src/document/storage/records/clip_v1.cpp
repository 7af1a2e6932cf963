// The reader of the version-1 clip record, with its copies and comparison, compiled once. Any thread; no
// state.

#include "corvane/src/document/storage/records/document_v1.h"

#include "base/src/json/io.h"
#include "corvane/src/document/storage/records/value_only_codec.h"

namespace corvane::document::storage::records
{

template struct ValueOnlyCodec<ClipV1>;

ClipV1::ClipV1() = default;
ClipV1::ClipV1(const ClipV1&) = default;
ClipV1::ClipV1(ClipV1&&) noexcept = default;
ClipV1& ClipV1::operator=(const ClipV1&) = default;
ClipV1& ClipV1::operator=(ClipV1&&) noexcept = default;
ClipV1::~ClipV1() = default;
bool operator==(const ClipV1&, const ClipV1&) = default;

base::Result<std::map<ClipId, ClipV1>> ClipV1::deserialize_from_value(const base::json::Value& value)
{
    return base::json::read_tree<std::map<ClipId, ClipV1>>(value, base::json::Flavour::document);
}

} // namespace corvane::document::storage::records
