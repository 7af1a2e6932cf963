#pragma once
// The order a file browser shows names in: case and white space ignored, runs of digits read as numbers, so
// "track 9" comes before "Track 10". Any thread but the audio thread (keys are new allocations).

#include <string>
#include <string_view>

namespace backend::asset_import
{

// What a name is compared by: its characters, each in its lower-case form, white space left out. The name
// is UTF-8; a byte that starts no well-formed sequence stands for U+FFFD.
std::u32string natural_key(std::string_view name);

// Negative, zero or positive as `a` sorts before, with or after `b`. Where both stand at a digit the two runs
// of digits compare as numbers: the longer run is larger and equal lengths are decided by their first
// differing digit; but when either run begins with 0 they compare digit by digit from the left, the first
// difference deciding, as fractions would.
int compare_natural_keys(std::u32string_view a, std::u32string_view b) noexcept;

} // namespace backend::asset_import
