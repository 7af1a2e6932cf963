#pragma once
// One device of every kind with a distinct in-range value per parameter, and its stored record's compact
// text, so that a field carried into the wrong member shows.

#include "corvane/src/document/clip/mixer/device/device.h"

#include <string>
#include <vector>

namespace corvane_test
{

struct DeviceSample
{
    corvane::document::clip::mixer::device::Device device;
    std::string stored_text;
};

// In the order of the kinds.
const std::vector<DeviceSample>& device_samples();

} // namespace corvane_test
