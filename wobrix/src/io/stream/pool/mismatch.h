#pragma once
// How an opened audio file differs from what its asset entry or its rate conversion expects. Plain values,
// any thread but the audio thread (the texts allocate).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace wobrix::io::stream::pool
{

enum class AssetChannels
{
    mono,
    stereo,
};

// An opened file that differs from the facts its asset entry keeps.
struct AssetShapeMismatch
{
    struct SampleRate
    {
        std::optional<std::uint32_t> found; // absent when the stream declares none
        std::uint32_t expected = 0;
        friend bool operator==(const SampleRate&, const SampleRate&) = default;
    };
    struct Channels
    {
        std::uint64_t found = 0;
        AssetChannels expected = AssetChannels::mono;
        friend bool operator==(const Channels&, const Channels&) = default;
    };
    struct Length
    {
        std::uint64_t found = 0;
        std::uint64_t expected = 0;
        friend bool operator==(const Length&, const Length&) = default;
    };

    std::variant<SampleRate, Channels, Length> value;

    // "it is 44100 Hz, not 48000 Hz", "it is 3 channels, not stereo", "it is 10 frames long, not 12", ...
    std::string text() const;

    friend bool operator==(const AssetShapeMismatch&, const AssetShapeMismatch&) = default;
};

// A decoded rate that differs from the source rate of the conversion chosen for the asset.
struct RateMismatch
{
    std::optional<std::uint32_t> found;
    std::uint32_t expected = 0;

    // "the source runs at 44100 Hz, but the kernel converts from 48000 Hz"; an absent rate reads "unknown".
    std::string text() const;

    friend bool operator==(const RateMismatch&, const RateMismatch&) = default;
};

} // namespace wobrix::io::stream::pool
