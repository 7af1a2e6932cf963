#pragma once
// A sound document of many clips for the benchmarks: groups of four, a notes clip and three stacks each
// playing the one before it twice, every clip with inputs, modulators, four channels of devices and sends,
// and modulations of device, modulator, core and instance targets; a tempo of 120 and a sample rate of
// 48000. Fresh identifiers on every call; the clips are not placed in the tree.

#include "corvane/src/document/document.h"

#include <cstdint>

namespace corvane_test
{

corvane::document::Document generated_live_document(std::int64_t clip_count);

} // namespace corvane_test
