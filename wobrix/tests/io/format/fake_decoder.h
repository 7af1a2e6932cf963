#pragma once
// A scripted decoder backend behind the decoder layer, so reader tests can declare totals, encoder delay,
// bad packets, decoder failures and failing re-opens. Test thread only; it owns copies of its script.

#include "wobrix/src/io/format/decoder.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace wobrix::io::format::testing
{

// One step of the container's packet sequence.
struct FakeEvent
{
    std::uint32_t track_id = 0;
    std::int64_t timestamp = 0;
    SampleFormat format = SampleFormat::f32;
    std::size_t frames = 0;
    std::size_t channels = 0;
    std::vector<std::byte> samples; // planar, channel after channel, unless interleaved
    bool interleaved = false;
    std::optional<DecoderError> container_error; // reported by next_packet instead of a packet
    std::optional<DecoderError> decode_error;    // reported by the decoder for this packet
};

// Planar samples of one packet in the given sample type.
template <class Sample>
FakeEvent audio_packet(std::uint32_t track_id, std::int64_t timestamp, SampleFormat format,
                       const std::vector<std::vector<Sample>>& channels)
{
    FakeEvent event;
    event.track_id = track_id;
    event.timestamp = timestamp;
    event.format = format;
    event.channels = channels.size();
    event.frames = channels.empty() ? 0 : channels[0].size();
    for (const auto& channel : channels)
    {
        auto at = event.samples.size();
        event.samples.resize(at + channel.size() * sizeof(Sample));
        std::memcpy(event.samples.data() + at, channel.data(), channel.size() * sizeof(Sample));
    }
    return event;
}

// The same samples interleaved frame by frame, as PCM decoders deliver them.
template <class Sample>
FakeEvent interleaved_packet(std::uint32_t track_id, std::int64_t timestamp, SampleFormat format,
                             const std::vector<std::vector<Sample>>& channels)
{
    FakeEvent event = audio_packet(track_id, timestamp, format, channels);
    event.interleaved = true;
    std::vector<Sample> mixed;
    for (std::size_t i = 0; i < event.frames; ++i)
        for (const auto& channel : channels)
            mixed.push_back(channel[i]);
    std::memcpy(event.samples.data(), mixed.data(), mixed.size() * sizeof(Sample));
    return event;
}

FakeEvent container_failure(DecoderError error);

// What the fake saw, shared with the test.
struct FakeLog
{
    int probes = 0;
    int resets = 0;
    std::vector<std::uint64_t> seeks; // timestamps the container was asked for
};

struct FakeScript
{
    std::vector<Track> tracks;
    std::optional<std::size_t> default_track = 0; // index into tracks
    std::vector<FakeEvent> events;
    bool has_codec = true;
    std::optional<DecoderError> decoder_construction_error;
    int probes_allowed = 1000; // later probes fail with probe_error
    DecoderError probe_error = DecoderError::unsupported("no container format recognised");
    std::optional<DecoderError> seek_error;          // every container seek fails with it
    std::optional<std::int64_t> seek_landing_offset; // added to the landing timestamp (negative landings)
};

class FakeBackend final : public DecoderBackend
{
public:
    explicit FakeBackend(FakeScript script) : script_(std::move(script)), log_(std::make_shared<FakeLog>()) {}

    base::Result<std::unique_ptr<Container>, DecoderError>
    probe(std::unique_ptr<BufferedSource> source,
          const std::optional<std::string>& extension_hint) const override;
    bool has_codec(const Container& container, const Track& track) const override;
    base::Result<std::unique_ptr<Decoder>, DecoderError> make_decoder(const Container& container,
                                                                      const Track& track) const override;

    FakeScript& script() { return script_; }
    const FakeLog& log() const { return *log_; }
    std::optional<std::string> last_hint() const { return last_hint_; }

private:
    FakeScript script_;
    std::shared_ptr<FakeLog> log_;
    mutable std::optional<std::string> last_hint_;
};

// Bytes in memory; seeking can be switched off or made to fail.
class MemorySource final : public ByteSource
{
public:
    explicit MemorySource(std::vector<std::byte> bytes, bool seekable = true)
        : bytes_(std::move(bytes)), seekable_(seekable)
    {
    }

    base::Result<std::size_t, DecoderError> read(std::span<std::byte> into) override;
    base::Result<std::uint64_t, DecoderError> seek(SeekOrigin origin, std::int64_t offset) override;
    bool is_seekable() const override { return seekable_; }
    std::optional<std::uint64_t> byte_len() const override { return bytes_.size(); }

    // Shared so a test can break seeking after the reader took the source.
    std::shared_ptr<bool> fail_seeks = std::make_shared<bool>(false);

private:
    std::vector<std::byte> bytes_;
    std::uint64_t position_ = 0;
    bool seekable_;
};

} // namespace wobrix::io::format::testing
