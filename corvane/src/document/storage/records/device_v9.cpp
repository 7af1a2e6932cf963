// The codec of the device record of versions 9 to 13, compiled once apart from the current one. Any thread;
// no state.

#include "corvane/src/document/storage/records/device.h"

#include "corvane/src/document/storage/records/out_of_line_codec.h"

namespace corvane::document::storage::records
{

template struct OutOfLineCodec<DeviceV9>;

} // namespace corvane::document::storage::records
