#pragma once
// A scripted decoder for resample stream tests: planar f32 samples held in memory, served in fixed-size
// packets with a coarse (packet-aligned) container seek, and failures on demand. Test thread only.

#include "wobrix/src/io/format/decoder.h"
#include "wobrix/src/io/format/reader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace wobrix::io::stream::fake
{

struct FakeAudio
{
    std::vector<std::vector<float>> channels; // planar, every channel the same length
    std::uint32_t sample_rate = 44'100;
    std::size_t packet_frames = 300;
    bool declares_total = true;
    int container_seeks_to_fail = 0; // the next n container seeks fail with "fake seek failure"
    int decodes_to_fail = 0;         // the next n packet decodes fail with "fake decode failure"

    std::size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

class FakeDecoderBackend final : public format::DecoderBackend
{
public:
    explicit FakeDecoderBackend(std::shared_ptr<FakeAudio> audio) : audio_(std::move(audio)) {}

    base::Result<std::unique_ptr<format::Container>, format::DecoderError>
    probe(std::unique_ptr<format::BufferedSource> source,
          const std::optional<std::string>& extension_hint) const override;
    bool has_codec(const format::Container&, const format::Track&) const override { return true; }
    base::Result<std::unique_ptr<format::Decoder>, format::DecoderError>
    make_decoder(const format::Container& container, const format::Track& track) const override;

private:
    std::shared_ptr<FakeAudio> audio_;
};

// Opens a reader over `backend`'s audio; the backend must outlive the reader.
format::FormatReader open_fake_reader(const FakeDecoderBackend& backend);

// `frames` frames of `channels` channels of a deterministic noise-like signal in [-1, 1).
std::vector<std::vector<float>> noise(std::size_t channels, std::size_t frames, std::uint32_t seed);

} // namespace wobrix::io::stream::fake
