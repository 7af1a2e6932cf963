#pragma once
// Waveform peaks of one channel of an audio file, answered from the shared peak cache registry: each file is
// decoded once per change of its size or last-write time, and every later view at any zoom reads the
// pyramid's levels. Any thread but the state thread while it holds the workspace; the registry's lock is held
// for the whole lookup, decode and walk, so concurrent queries run one after another.

#include "backend/src/peaks/peak_cache_registry.h"
#include "backend/src/protocol/answer/query_task.h"

#include <cstdint>
#include <filesystem>

namespace backend::peaks
{

// More columns than any screen has; a larger request is answered for this many, so that no request sizes an
// allocation at will.
inline constexpr std::uint32_t max_peak_pixels = std::uint32_t{1} << 20;

struct PeaksRequest
{
    std::uint32_t channel = 0;
    std::uint32_t start = 0;
    std::uint32_t duration = 0;
    std::uint32_t pixels = 0;
    // Scale so the largest magnitude is 1.
    bool normalize = false;
};

// The `audio_peaks` answer: one minimum and maximum per pixel over frames [start, start + duration) of the
// channel, the end saturating at 2^32 - 1. A duration of 0 answers no pixels without touching the file.
// Refused: `unreadable_asset` when the file cannot be decoded (nothing is filed, so the next query tries
// again), then `asset_channel_out_of_range`, then `asset_frames_out_of_range`.
protocol::answer::QueryResult query_audio_peaks(PeakCacheRegistry& registry,
                                                const std::filesystem::path& path,
                                                const PeaksRequest& request);

} // namespace backend::peaks
