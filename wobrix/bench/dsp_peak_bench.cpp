// Building the peak cache of a 10-minute stereo 16-bit WAVE file against decoding the same file alone, so the
// ratio shows what the pyramid adds to the decode. The file is written once to the temporary folder.

#include "wobrix/src/analysis/peak/cache.h"
#include "wobrix/src/core/audio.h"
#include "wobrix/src/io/format/reader.h"
#include "wobrix/src/io/format/source.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace dsp_peak_bench
{

// Both benchmarks work on one generated file of two sine tones, which file_path() creates on its
// first call, ahead of the timed loops. The baseline opens the file and reads it chunk by chunk
// until nothing comes back; the other benchmark hands the path to PeakCache::from_file. Each
// compares the frames it got with the number written, so a short decode ends as an error instead
// of a fast result. Both report frames as items, which makes their rates directly comparable.
constexpr std::uint32_t rate = 44100;
// 600 s * 44100 = 26,460,000 frames per channel.
constexpr std::uint64_t frames = 600ull * rate;

// The file lives as long as the benchmark binary; named after its process, so that two binaries run at once
// (a base and a branch on two cores) do not remove or rewrite each other's file.
class TenMinuteFile
{
public:
    TenMinuteFile()
        : path_((std::filesystem::temp_directory_path() /
                 ("wobrix_dsp_peak_bench_" + std::to_string(getpid()) + ".wav"))
                    .string())
    {
        // Four bytes per stereo frame give 105,840,000 bytes, which fits the 32-bit size fields of
        // a WAVE header.
        const std::uint32_t data_bytes = static_cast<std::uint32_t>(frames * 4);
        std::ofstream out(path_, std::ios::binary);
        // Writes the low `bytes` bytes of `v`, least significant first, as RIFF stores integers:
        // 44100 (0xAC44) in four bytes becomes 44 AC 00 00.
        auto put = [&](std::uint32_t v, int bytes)
        {
            for (int i = 0; i < bytes; ++i)
                out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        out << "RIFF";
        // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk
        // and 8 for the data chunk's header make 36.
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
            // The last block is partial: 6459 full blocks cover 26,456,064 frames and leave 3,936.
            std::uint64_t n = std::min<std::uint64_t>(4096, frames - start);
            for (std::uint64_t i = 0; i < n; ++i)
            {
                // Time comes from the absolute frame index, so the tones run on without a phase
                // jump between blocks.
                double t = static_cast<double>(start + i) / rate;
                block[2 * i] = static_cast<std::int16_t>(20000.0 * std::sin(2.0 * M_PI * 220.0 * t));
                block[2 * i + 1] = static_cast<std::int16_t>(15000.0 * std::sin(2.0 * M_PI * 331.0 * t));
            }
            // The samples go out in the host's byte order, which matches the format on a
            // little-endian machine.
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n * 4));
        }
    }
    ~TenMinuteFile() { std::filesystem::remove(path_); }

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

const std::string& file_path()
{
    // Built on the first call and destroyed at normal program exit, which is when the file is
    // removed.
    static TenMinuteFile file;
    return file.path();
}

void BM_peak_cache_build_baseline(benchmark::State& state)
{
    using namespace wobrix::io::format;
    const std::string& path = file_path();
    wobrix::core::AudioBuffer chunk(2, 65536);
    for (auto _ : state)
    {
        // Opening is timed as well, since from_file also starts from a path.
        auto source = FileSource::open(path);
        if (!source)
        {
            state.SkipWithError("could not open the WAV file");
            // SkipWithError does not leave the loop by itself, hence the break.
            break;
        }
        auto reader = FormatReader::open(std::make_unique<BufferedSource>(std::move(*source)), "wav");
        if (!reader)
        {
            state.SkipWithError("could not read the WAV file");
            break;
        }
        std::uint64_t total = 0;
        for (;;)
        {
            auto got = reader->read_frames(chunk.whole());
            // A failed read and the end of the file both stop here; the total below tells them
            // apart.
            if (!got || *got == 0)
                break;
            total += *got;
        }
        if (total != frames)
        {
            state.SkipWithError("the WAV file ended early");
            break;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
}

void BM_peak_cache_build(benchmark::State& state)
{
    const std::string& path = file_path();
    for (auto _ : state)
    {
        auto cache = wobrix::analysis::peak::PeakCache::from_file(path);
        if (!cache.ok() || cache->frames() != frames)
        {
            state.SkipWithError("could not build the peak cache");
            break;
        }
        benchmark::DoNotOptimize(cache->levels(0).data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
}

BENCHMARK(BM_peak_cache_build_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_peak_cache_build)->Unit(benchmark::kMillisecond);

} // namespace dsp_peak_bench
