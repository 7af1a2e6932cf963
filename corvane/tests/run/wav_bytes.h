#pragma once
// Audio files in memory for the load tests and benchmarks: a byte source reading a byte vector, a 32-bit
// float WAV file written from planar samples, and the registry entry that records such a file. Libraries
// above corvane and corvane's benchmarks compile wav_bytes.cpp through a one-line source of their own. Test
// thread.

#include "corvane/src/document/asset/asset_registry.h"
#include "wobrix/src/io/format/source.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane_test
{

using Planar = std::vector<std::vector<float>>;

// Reads `bytes`, which outlive it; a seek before the start fails, one past the end stops at the end.
class BytesSource final : public wobrix::io::format::ByteSource
{
public:
    explicit BytesSource(const std::vector<std::byte>& bytes) : bytes_(bytes) {}

    base::Result<std::size_t, wobrix::io::format::DecoderError> read(std::span<std::byte> into) override;
    base::Result<std::uint64_t, wobrix::io::format::DecoderError> seek(wobrix::io::format::SeekOrigin origin,
                                                                       std::int64_t offset) override;
    bool is_seekable() const override { return true; }
    std::optional<std::uint64_t> byte_len() const override { return bytes_.size(); }

private:
    const std::vector<std::byte>& bytes_;
    std::size_t position_ = 0;
};

// A 32-bit float WAV file of `audio` at `rate`; without `stated_length` its data chunk declares no size.
std::vector<std::byte> wav_file(const Planar& audio, std::uint32_t rate, bool stated_length = true);

// An asset identifier whose last byte is `n`.
corvane::document::AssetId asset_id(std::uint8_t n);

// A registry entry for "<name>" recorded with `rate`, `channels`, `frames` and the SHA-256 of `bytes`.
corvane::document::asset::AssetEntry asset_entry(const std::string& name, const std::vector<std::byte>& bytes,
                                                 std::uint32_t rate, std::size_t channels,
                                                 std::uint64_t frames);

} // namespace corvane_test
