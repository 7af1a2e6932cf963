#pragma once
// The platform audio decoder as the reader sees it: probing a buffered byte stream into a container, tracks
// and their codec parameters, packets by track, a codec registry, decoding into planar or interleaved
// integer or float samples, accurate seek and decoder reset. No platform type appears here. A container and
// its decoder are used by one thread at a time.

#include "wobrix/src/io/format/error.h"
#include "wobrix/src/io/format/source.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace wobrix::io::format
{

// The channel layout a codec declares: one of five kinds.
struct PositionedChannels
{
    std::uint64_t mask = 0; // one bit per speaker position
    friend bool operator==(const PositionedChannels&, const PositionedChannels&) = default;
};
struct DiscreteChannels
{
    std::uint16_t count = 0;
    friend bool operator==(const DiscreteChannels&, const DiscreteChannels&) = default;
};
struct AmbisonicChannels
{
    std::uint8_t order = 0;
    friend bool operator==(const AmbisonicChannels&, const AmbisonicChannels&) = default;
};
struct LabelledChannels
{
    std::vector<std::uint32_t> labels; // the decoder's channel identifiers, one per channel
    friend bool operator==(const LabelledChannels&, const LabelledChannels&) = default;
};
using ChannelLayout =
    std::variant<std::monostate, PositionedChannels, DiscreteChannels, AmbisonicChannels, LabelledChannels>;

// Set bits of a mask, the count, (order + 1)², the number of labels; none when no layout is declared.
std::optional<std::size_t> channel_count(const ChannelLayout& layout) noexcept;

// The sample type of coded or decoded samples.
enum class SampleFormat
{
    u8,
    u16,
    u24, // in 32-bit lanes
    u32,
    s8,
    s16,
    s24, // in 32-bit lanes
    s32,
    f32,
    f64,
};

// Facts a decoder reports of its stream besides rate and layout, carried through unchanged.
struct StreamFacts
{
    std::string codec;                            // the decoder's codec name, e.g. "flac"
    std::optional<std::uint32_t> bits_per_sample; // of the coded samples, when the codec has them
    std::optional<SampleFormat> sample_format;    // as the codec parameters declare it, when they do
    friend bool operator==(const StreamFacts&, const StreamFacts&) = default;
};

struct CodecParams
{
    std::optional<std::uint32_t> sample_rate;
    ChannelLayout channel_layout;
    StreamFacts facts;
    friend bool operator==(const CodecParams&, const CodecParams&) = default;
};

struct Track
{
    std::uint32_t id = 0;
    std::optional<CodecParams> audio; // absent when the track carries no audio codec parameters
    std::optional<std::uint64_t> total_frames;
    std::optional<std::uint32_t> delay;   // encoder delay, frames
    std::optional<std::uint32_t> padding; // encoder padding, frames
};

// One packet; valid until the container's next call. `native` is the backend's own packet, for its decoders.
struct Packet
{
    std::uint32_t track_id = 0;
    std::int64_t timestamp = 0; // frames
    std::span<const std::byte> data;
    const void* native = nullptr;
};

// Decoded samples; valid until the decoder's next call. Sample i of channel c sits at
// planes[c] + i × stride samples (stride 1: planar; stride = channels: interleaved, planes point into one
// block).
struct DecodedAudio
{
    SampleFormat format = SampleFormat::f32;
    std::size_t frames = 0;
    std::size_t stride = 1;
    std::span<const void* const> planes;
};

struct SeekedTo
{
    std::uint32_t track_id = 0;
    std::uint64_t required_timestamp = 0;
    std::int64_t actual_timestamp = 0; // where the next packet of the track begins, in frames
};

// An open container: its tracks and their packets, over the buffered byte stream it owns.
class Container
{
public:
    virtual ~Container() = default;

    virtual const std::vector<Track>& tracks() const = 0;
    // The container's default audio track, if any.
    virtual const Track* default_track() const = 0;
    // The next packet of any track; none at the end of the stream.
    virtual base::Result<std::optional<Packet>, DecoderError> next_packet() = 0;
    // Accurate mode: the next packets of the track decode to frames from the actual timestamp on, which is
    // at or before `timestamp`.
    virtual base::Result<SeekedTo, DecoderError> seek(std::uint32_t track_id, std::uint64_t timestamp) = 0;
    // Gives the byte stream back; the container is finished afterwards.
    virtual std::unique_ptr<BufferedSource> take_source() = 0;
};

class Decoder
{
public:
    virtual ~Decoder() = default;

    virtual const CodecParams& codec_params() const = 0;
    virtual base::Result<DecodedAudio, DecoderError> decode(const Packet& packet) = 0;
    // Forgets every packet fed so far (after a seek).
    virtual void reset() = 0;
};

// The platform's probe and codec registry.
class DecoderBackend
{
public:
    virtual ~DecoderBackend() = default;

    // Probe failures are the backend's own errors.
    virtual base::Result<std::unique_ptr<Container>, DecoderError>
    probe(std::unique_ptr<BufferedSource> source, const std::optional<std::string>& extension_hint) const = 0;
    // Whether the registry knows the track's codec.
    virtual bool has_codec(const Container& container, const Track& track) const = 0;
    virtual base::Result<std::unique_ptr<Decoder>, DecoderError> make_decoder(const Container& container,
                                                                              const Track& track) const = 0;
};

// The decoder of this platform.
const DecoderBackend& platform_decoder() noexcept;

} // namespace wobrix::io::format
