// Peaks of a 10-minute stereo 48 kHz 16-bit WAVE file. Cached: the query against a warm registry, against a
// plain min/max loop over two bins per pixel of the level the query reads, at 2,000 pixels over spans from a
// second to the whole file (the work should follow the pixels, not the span). First query: a cold registry
// decoding the file, against decoding it alone through the format reader. The file is written once to the
// temporary folder.

#include "backend/src/peaks/audio_peaks.h"

#include "wobrix/src/analysis/peak/cache.h"
#include "wobrix/src/core/audio.h"
#include "wobrix/src/io/format/reader.h"
#include "wobrix/src/io/format/source.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace peaks_bench
{

constexpr std::uint32_t rate = 48000;
constexpr std::uint64_t frames = 600ull * rate;
constexpr std::uint32_t pixels = 2000;

// The file lives as long as the benchmark binary.
class TenMinuteFile
{
public:
    // Named after the process, so that runs side by side do not write or remove each other's file.
    TenMinuteFile()
        : path_(std::filesystem::temp_directory_path() /
                ("vessik_backend_peaks_bench_" + std::to_string(::getpid()) + ".wav"))
    {
        const auto data_bytes = static_cast<std::uint32_t>(frames * 4);
        std::ofstream out(path_, std::ios::binary);
        auto put = [&](std::uint32_t v, int bytes)
        {
            for (int i = 0; i < bytes; ++i)
                out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        out << "RIFF";
        put(36 + data_bytes, 4);
        out << "WAVEfmt ";
        put(16, 4);
        put(1, 2); // PCM
        put(2, 2);
        put(rate, 4);
        put(rate * 4, 4);
        put(4, 2);
        put(16, 2);
        out << "data";
        put(data_bytes, 4);
        std::vector<std::int16_t> block(2 * 4096);
        for (std::uint64_t start = 0; start < frames; start += 4096)
        {
            const std::uint64_t n = std::min<std::uint64_t>(4096, frames - start);
            for (std::uint64_t i = 0; i < n; ++i)
            {
                const double t = static_cast<double>(start + i) / rate;
                block[2 * i] = static_cast<std::int16_t>(20000.0 * std::sin(2.0 * M_PI * 220.0 * t));
                block[2 * i + 1] = static_cast<std::int16_t>(15000.0 * std::sin(2.0 * M_PI * 331.0 * t));
            }
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n * 4));
        }
    }
    ~TenMinuteFile() { std::filesystem::remove(path_); }

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const std::filesystem::path& file_path()
{
    static TenMinuteFile file;
    return file.path();
}

// The span of `seconds` in the middle of the file.
std::pair<std::uint64_t, std::uint64_t> span_of(std::int64_t seconds)
{
    const std::uint64_t span = static_cast<std::uint64_t>(seconds) * rate;
    const std::uint64_t start = (frames - span) / 2;
    return {start, start + span};
}

void BM_peaks_cached_baseline(benchmark::State& state)
{
    auto cache = wobrix::analysis::peak::PeakCache::from_file(file_path().native());
    const auto [start, end] = span_of(state.range(0));
    // The level whose bins are at most half a pixel, as the query picks it.
    const std::uint64_t per_pixel = (end - start + pixels - 1) / pixels;
    const std::uint64_t bin = std::max<std::uint64_t>(8, std::bit_floor(per_pixel - 1));
    const auto& levels = cache->levels(0);
    const auto& level = levels[std::min<std::size_t>(std::countr_zero(bin) - 3, levels.size() - 1)];
    const float* minimums = level.minimums.data() + start / level.block_size;
    const float* maximums = level.maximums.data() + start / level.block_size;
    const std::size_t available = level.minimums.size() - start / level.block_size;
    for (auto _ : state)
    {
        std::vector<std::pair<float, float>> peaks(pixels);
        for (std::size_t j = 0; j < pixels; ++j)
        {
            const std::size_t first = std::min(2 * j, available - 2);
            peaks[j] = {std::min(minimums[first], minimums[first + 1]),
                        std::max(maximums[first], maximums[first + 1])};
        }
        benchmark::DoNotOptimize(peaks.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}

void BM_peaks_cached(benchmark::State& state)
{
    backend::peaks::PeakCacheRegistry registry;
    const auto [start, end] = span_of(state.range(0));
    const backend::peaks::PeaksRequest request{0, static_cast<std::uint32_t>(start),
                                               static_cast<std::uint32_t>(end - start), pixels, false};
    if (!backend::peaks::query_audio_peaks(registry, file_path(), request).ok())
        state.SkipWithError("the file was not read");
    for (auto _ : state)
    {
        auto answer = backend::peaks::query_audio_peaks(registry, file_path(), request);
        benchmark::DoNotOptimize(answer.ok());
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}

void BM_peaks_first_query_baseline(benchmark::State& state)
{
    using namespace wobrix::io::format;
    wobrix::core::AudioBuffer chunk(2, 65536);
    for (auto _ : state)
    {
        auto source = FileSource::open(file_path().native());
        auto reader = FormatReader::open(std::make_unique<BufferedSource>(std::move(*source)), "wav");
        std::uint64_t total = 0;
        for (;;)
        {
            auto got = reader->read_frames(chunk.whole());
            if (!got || *got == 0)
                break;
            total += *got;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
}

void BM_peaks_first_query(benchmark::State& state)
{
    const backend::peaks::PeaksRequest request{0, 0, static_cast<std::uint32_t>(frames), pixels, false};
    for (auto _ : state)
    {
        backend::peaks::PeakCacheRegistry registry;
        auto answer = backend::peaks::query_audio_peaks(registry, file_path(), request);
        benchmark::DoNotOptimize(answer.ok());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
}

BENCHMARK(BM_peaks_cached_baseline)->Arg(1)->Arg(10)->Arg(60)->Arg(600);
BENCHMARK(BM_peaks_cached)->Arg(1)->Arg(10)->Arg(60)->Arg(600);
BENCHMARK(BM_peaks_first_query_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_peaks_first_query)->Unit(benchmark::kMillisecond);

} // namespace peaks_bench
