// The codec of the device record of versions 6 and 7, compiled once. Any thread; no state.

#include "corvane/src/document/storage/records/device_v1_to_v8.h"

#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

template struct OutOfLineCodec<DeviceV6>;

} // namespace corvane::document::storage::records
