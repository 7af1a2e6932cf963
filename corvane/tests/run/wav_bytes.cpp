/*
 * Turns planar float samples into a WAV image with a 44-byte header, serves such bytes through the
 * decoder's source interface and describes them in a registry entry. One vector can go to both the
 * source and the entry, so that the recorded size and digest belong to the very bytes a decoder
 * reads. The source copies nothing and keeps only a position, which reads advance and seeks
 * replace. That position never passes the end, and the subtraction in a read relies on it.
 */
#include "corvane/tests/run/wav_bytes.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace corvane_test
{
namespace
{

void put(std::vector<std::byte>& out, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::byte*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

void put32(std::vector<std::byte>& out, std::uint32_t value)
{
    put(out, &value, 4); // the host is little-endian, as WAV is
}

void put16(std::vector<std::byte>& out, std::uint16_t value)
{
    put(out, &value, 2);
}

} // namespace

namespace format = wobrix::io::format;

// Gives fewer bytes than asked near the end and 0 at the end, without an error: with 100 bytes and
// the position at 90, a request for 16 gives 10 and the next gives 0.
base::Result<std::size_t, format::DecoderError> BytesSource::read(std::span<std::byte> into)
{
    const std::size_t n = std::min<std::size_t>(into.size(), bytes_.size() - position_);
    std::memcpy(into.data(), bytes_.data() + position_, n);
    position_ += n;
    return n;
}

base::Result<std::uint64_t, format::DecoderError> BytesSource::seek(format::SeekOrigin origin,
                                                                    std::int64_t offset)
{
    const std::int64_t from = origin == format::SeekOrigin::start ? 0
                              : origin == format::SeekOrigin::current
                                  ? static_cast<std::int64_t>(position_)
                                  : static_cast<std::int64_t>(bytes_.size());
    // Tested while the sum is still signed, as the cast below would turn a negative one into a
    // huge offset. A refused seek leaves the position where it was.
    if (from + offset < 0)
        return base::fail(format::DecoderError::seek(format::SeekErrorReason::out_of_range));
    // The position reached is returned, not the one asked for: in 100 bytes, a seek to 150 gives
    // 100, and one of -8 from the end gives 92.
    position_ = std::min<std::size_t>(static_cast<std::size_t>(from + offset), bytes_.size());
    return std::uint64_t{position_};
}

std::vector<std::byte> wav_file(const Planar& audio, std::uint32_t rate, bool stated_length)
{
    const std::uint16_t channels = static_cast<std::uint16_t>(audio.size());
    // The first channel sets the frame count, so every other channel needs at least as many
    // samples.
    const std::size_t frames = audio.empty() ? 0 : audio[0].size();
    const std::uint32_t data_bytes = static_cast<std::uint32_t>(frames * channels * 4);
    std::vector<std::byte> out;
    out.reserve(44 + data_bytes);
    put(out, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so 44 - 8 = 36 header bytes are added: 100
    // stereo frames make 800 data bytes and a size of 836.
    put32(out, stated_length ? 36 + data_bytes : 0xffffffffu);
    put(out, "WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 3); // IEEE float
    put16(out, channels);
    put32(out, rate);
    put32(out, rate * channels * 4);
    put16(out, static_cast<std::uint16_t>(channels * 4));
    put16(out, 32);
    put(out, "data", 4);
    put32(out, stated_length ? data_bytes : 0xffffffffu);
    // Frames on the outside and channels within turn the planar input into the interleaved order
    // WAV uses.
    for (std::size_t f = 0; f < frames; ++f)
        for (const auto& channel : audio)
            put(out, &channel[f], 4);
    return out;
}

corvane::document::AssetId asset_id(std::uint8_t n)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[15] = n;
    return corvane::document::AssetId{base::Uuid(bytes)};
}

corvane::document::asset::AssetEntry asset_entry(const std::string& name, const std::vector<std::byte>& bytes,
                                                 std::uint32_t rate, std::size_t channels,
                                                 std::uint64_t frames)
{
    // SHA-256 fills exactly these 32 bytes, so the reported length is not needed afterwards.
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    corvane::document::asset::AudioAssetMeta meta;
    meta.container = "wav";
    meta.sample_rate = rate;
    // Two channels are recorded as stereo and every other count as mono.
    meta.channel_layout = channels == 2 ? corvane::document::data_type::ChannelLayout::stereo
                                        : corvane::document::data_type::ChannelLayout::mono;
    meta.duration_frames = frames;
    return corvane::document::asset::AssetEntry{corvane::document::asset::BundlePath::from_text(name).value(),
                                                name,
                                                {},
                                                corvane::document::asset::ContentHash(digest),
                                                bytes.size(),
                                                meta};
}

} // namespace corvane_test
