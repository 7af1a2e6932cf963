// The codecs of the stored device records, compiled once. Any thread; no state.

#include "corvane/src/document/storage/records/device.h"

#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

template struct OutOfLineCodec<DeviceV14>;
template struct OutOfLineCodec<StoredDevice>;

} // namespace corvane::document::storage::records
