#pragma once
// The stream pool's failure and stop texts, exactly as the system prints them. Constants only; any thread.

#include <string_view>

namespace wobrix::io::stream::pool::messages
{

inline constexpr std::string_view no_file_system = "no file system configured for streaming";
inline constexpr std::string_view asset_not_in_resolver = "streamed asset not found in resolver";
inline constexpr std::string_view no_conversion =
    "no conversion to the engine rate for the streamed asset's rate";
inline constexpr std::string_view zero_channels = "source reports zero channels";
// Formats with the channel count.
inline constexpr const char* too_many_channels = "source reports too many channels ({})";
inline constexpr const char* too_many_for_ring = "source has too many channels ({}) for the ring";

// Stops.
inline constexpr std::string_view free_space_unchecked = "free space was checked before reading";
inline constexpr std::string_view spawn_failed = "failed to spawn stream pool worker";
inline constexpr std::string_view advance_past_destination = "the destination holds the frames to advance";
inline constexpr std::string_view retire_without_cell = "a retired head block has a free cell";
inline constexpr std::string_view claimant_too_large = "a lane claimant fits below the largest 32-bit value";

} // namespace wobrix::io::stream::pool::messages
