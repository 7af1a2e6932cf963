// The contents load: the content check of a generated 50 MB file against one plain SHA-256 digest of the same
// bytes, and an in-memory load of a generated 5-minute stereo 44.1 kHz file at 48 kHz against decoding it and
// converting the decoded buffer alone. Files live in memory; single-threaded.

#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/run/asset_loading.h"
#include "corvane/src/run/rate_conversion.h"
#include "corvane/tests/run/wav_bytes.h"
#include "wobrix/src/io/format/reader.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <vector>

namespace run_contents_bench
{

namespace format = wobrix::io::format;

using corvane_test::BytesSource;

class BytesFileSystem final : public wobrix::io::stream::pool::AssetFileSystem
{
public:
    explicit BytesFileSystem(const std::vector<std::byte>& bytes) : bytes_(bytes) {}
    base::Result<std::unique_ptr<format::ByteSource>, format::DecoderError>
    open(const std::string&) const override
    {
        return std::unique_ptr<format::ByteSource>(std::make_unique<BytesSource>(bytes_));
    }

private:
    const std::vector<std::byte>& bytes_;
};

std::array<std::uint8_t, 32> sha256(const std::vector<std::byte>& bytes)
{
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

const std::vector<std::byte>& random_bytes()
{
    static const std::vector<std::byte> bytes = []
    {
        std::vector<std::byte> out(50'000'000);
        std::uint64_t state = 0x9e3779b97f4a7c15ull;
        for (std::byte& b : out)
        {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            b = static_cast<std::byte>(state >> 56);
        }
        return out;
    }();
    return bytes;
}

void BM_content_check_baseline(benchmark::State& state)
{
    const std::vector<std::byte>& bytes = random_bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(sha256(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_content_check(benchmark::State& state)
{
    const std::vector<std::byte>& bytes = random_bytes();
    const corvane::document::asset::ContentHash recorded(sha256(bytes));
    for (auto _ : state)
    {
        BytesSource source(bytes);
        benchmark::DoNotOptimize(corvane::run::check_content(source, recorded));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

constexpr std::uint32_t file_rate = 44100;
constexpr std::size_t file_frames = std::size_t{file_rate} * 300;

// A 32-bit float stereo WAV file of five minutes.
const std::vector<std::byte>& wav_bytes()
{
    static const std::vector<std::byte> bytes = []
    {
        // One generator's samples taken in turn by the two channels.
        corvane_test::Planar audio(2, std::vector<float>(file_frames));
        std::uint32_t state = 1;
        for (std::size_t i = 0; i < file_frames * 2; ++i)
        {
            state = state * 1664525u + 1013904223u;
            audio[i % 2][i / 2] = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
        }
        return corvane_test::wav_file(audio, file_rate);
    }();
    return bytes;
}

void BM_in_memory_load_baseline(benchmark::State& state)
{
    const std::vector<std::byte>& bytes = wav_bytes();
    auto conversion = corvane::run::design_conversion(file_rate, 48000);
    for (auto _ : state)
    {
        auto reader = format::open_audio_source(std::make_unique<BytesSource>(bytes), "wav");
        wobrix::core::AudioBuffer decoded(2, file_frames);
        std::size_t filled = 0;
        while (filled < file_frames)
        {
            auto got = reader->read_frames(wobrix::core::AudioSlice(decoded, filled, file_frames));
            if (!got.ok() || *got == 0)
                break;
            filled += *got;
        }
        benchmark::DoNotOptimize(corvane::run::convert_buffer(*conversion, decoded));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * file_frames));
}

void BM_in_memory_load(benchmark::State& state)
{
    const std::vector<std::byte>& bytes = wav_bytes();
    BytesFileSystem files(bytes);
    corvane::document::asset::AssetRegistry registry;
    corvane::document::asset::AudioAssetMeta meta;
    meta.sample_rate = file_rate;
    meta.channel_layout = corvane::document::data_type::ChannelLayout::stereo;
    meta.duration_frames = file_frames;
    const corvane::document::AssetId id{base::Uuid{}};
    registry.insert(id, corvane::document::asset::AssetEntry{
                            corvane::document::asset::BundlePath::from_text("a.wav").value(),
                            "a.wav",
                            {},
                            corvane::document::asset::ContentHash(sha256(bytes)),
                            bytes.size(),
                            meta});
    corvane::run::RateConversions conversions{{file_rate, corvane::run::design_conversion(file_rate, 48000)}};
    const std::vector<tarnel::ops::AssetUse> uses{{tarnel::ops::InMemoryLoad{}, base::Uuid{}}};
    corvane::run::LoadWork work{uses, {}, files, registry, conversions, 48000, format::platform_decoder()};
    for (auto _ : state)
    {
        auto loaded = corvane::run::load_asset(uses[0], work);
        if (!loaded.ok())
            state.SkipWithError("the load failed");
        benchmark::DoNotOptimize(loaded);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * file_frames));
}

BENCHMARK(BM_content_check_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_content_check)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_in_memory_load_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_in_memory_load)->Unit(benchmark::kMillisecond);

} // namespace run_contents_bench
