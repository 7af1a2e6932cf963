// The codec of the device record of versions 1 to 4, compiled once. Any thread; no state.

#include "corvane/src/document/storage/records/device_v1_to_v8.h"

#include "base/src/json/io.h"
#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

template struct OutOfLineCodec<DeviceV1>;

base::Result<DeviceV1> DeviceV1::deserialize_from_value(const base::json::Value& value)
{
    return base::json::read_tree<DeviceV1>(value, base::json::Flavour::document);
}

} // namespace corvane::document::storage::records
