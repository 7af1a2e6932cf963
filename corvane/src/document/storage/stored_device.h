#pragma once
// A live mixer device and its stored record, both ways, and copied device steps as the clipboard stores them.
// Plain functions on values; control thread.

#include "corvane/src/document/clip/mixer/channel.h"
#include "corvane/src/document/storage/records/device.h"

#include <span>
#include <vector>

namespace corvane::document::storage
{

// Every field copied as it is, the pan as its fraction.
records::DeviceV14 device_to_stored(const clip::mixer::device::Device& device);

// The live device of the record's kind with every parameter brought into its range: a stored record is
// outside input, and the model never holds a value it does not allow.
clip::mixer::device::Device device_from_stored_clamped(const records::DeviceV14& record);

// One stored entry per copied device, in the same order: texts and bypass flag copied, the device stored.
std::vector<records::StoredDevice>
clipboard_devices_to_stored(std::span<const clip::mixer::CopiedDevice> devices);

} // namespace corvane::document::storage
