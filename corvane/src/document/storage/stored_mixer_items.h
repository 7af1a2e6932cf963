#pragma once
// The stored mixer of versions 9 to 13 carried into the current stored form: the current device list adds
// the bitcrusher after distortion, so the later kinds move up by one while every field stays. The last
// upgrade step and the tidy after a read both use it. Plain function on values; any thread.

#include "corvane/src/document/storage/records/mixer.h"

namespace corvane::document::storage
{

// Same channels in the same order, same steps and outputs, every field moved over; sends stay sends.
// Never fails.
records::MixerV14 convert_stored_mixer_items(records::MixerV9 mixer);

} // namespace corvane::document::storage
