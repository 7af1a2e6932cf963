#pragma once
// Every stop text of the contents load and of loading one asset, exactly as printed. Any thread: the stops
// that print them allocate nothing.

namespace corvane::run::messages
{

inline constexpr const char* conversion_design =
    "the conversion's parameters are valid and its table fits in memory";
inline constexpr const char* asset_not_in_registry =
    "the build omits a clip whose asset isn't in the registry";
inline constexpr const char* conversions_set = "loading sets the conversions";
inline constexpr const char* conversion_for_rate = "the conversions cover every asset's rate in the registry";
inline constexpr const char* asset_in_registry = "the asset is in the registry";
inline constexpr const char* converted_fits = "a converted asset fits in memory";
inline constexpr const char* length_too_long = "the asset is too long to convert to the engine's rate";
inline constexpr const char* kernel_rate = "the kernel converts from the declared rate, which the header has";
inline constexpr const char* layouts_match = "the layouts match";

// Our own wording: the I/O error of a bundle path that would leave the project folder, the error of a buffer
// too large to allocate, a load thread the system refused, and the errors of an asset rate that cannot be
// converted.
inline constexpr const char* path_leaves_folder = "the asset's bundle path leaves the project folder";
inline constexpr const char* no_sample_rate = "the asset records no sample rate";
inline constexpr const char* rate_too_far =
    "the asset's sample rate is too far from the engine's rate to convert";
inline constexpr const char* out_of_memory = "memory allocation failed";
inline constexpr const char* thread_refused = "Failed to start an audio load thread: ";

} // namespace corvane::run::messages
