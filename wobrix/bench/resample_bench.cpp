// Throughput of 44.1 -> 48 kHz conversion of 60 s of stereo: the reference resampler (libsoxr at its high
// quality) as the baseline against the rational resampler, both in 1,024-frame blocks through reused buffers;
// once on samples in memory, once from a float WAV file in memory read through the format reader.
// Benchmark thread only.

#include "wobrix/src/core/resample/rational.h"
#include "wobrix/src/io/format/reader.h"
#include "wobrix/src/io/stream/resample_stream.h"

#include <benchmark/benchmark.h>
#include <soxr.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

namespace resample_bench
{

using wobrix::core::resample::RationalResampler;
using wobrix::core::resample::SourcePosition;

constexpr std::uint32_t source_rate = 44'100;
constexpr std::uint32_t target_rate = 48'000;
constexpr std::size_t seconds = 60;
constexpr std::size_t channels = 2;
constexpr std::size_t block_frames = 1'024;

// Two channels of a few partials, so neither resampler sees silence.
std::vector<std::vector<float>> make_input()
{
    std::vector<std::vector<float>> input(channels, std::vector<float>(seconds * source_rate));
    for (std::size_t c = 0; c < channels; ++c)
        for (std::size_t k = 0; k < input[c].size(); ++k)
        {
            const double t = static_cast<double>(k) / source_rate;
            input[c][k] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * (440.0 + 110.0 * c) * t) +
                                             0.25 * std::sin(2 * std::numbers::pi * 7'000.0 * t));
        }
    return input;
}

const std::vector<std::vector<float>>& input()
{
    static const std::vector<std::vector<float>> samples = make_input();
    return samples;
}

constexpr std::size_t output_frames = seconds * target_rate;

void BM_resample_baseline(benchmark::State& state)
{
    const auto& in = input();
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    std::vector<std::vector<float>> out(channels, std::vector<float>(2 * block_frames));
    std::size_t produced = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        soxr_error_t error = nullptr;
        soxr_t soxr = soxr_create(source_rate, target_rate, channels, &error, &io, &quality, &runtime);
        if (error != nullptr)
        {
            state.SkipWithError(error);
            break;
        }
        state.ResumeTiming();
        produced = 0;
        std::size_t consumed = 0;
        for (;;)
        {
            const bool flushing = consumed == in[0].size();
            const std::size_t length = std::min(block_frames, in[0].size() - consumed);
            const float* in_planes[channels] = {in[0].data() + consumed, in[1].data() + consumed};
            float* out_planes[channels] = {out[0].data(), out[1].data()};
            std::size_t taken = 0;
            std::size_t made = 0;
            soxr_process(soxr, flushing ? nullptr : in_planes, length, &taken, out_planes, out[0].size(),
                         &made);
            benchmark::DoNotOptimize(out[0].data());
            benchmark::DoNotOptimize(out[1].data());
            benchmark::ClobberMemory();
            consumed += taken;
            produced += made;
            if (flushing && made == 0)
                break;
        }
        state.PauseTiming();
        soxr_delete(soxr);
        state.ResumeTiming();
    }
    state.counters["frames"] = static_cast<double>(produced);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * output_frames * channels));
}
BENCHMARK(BM_resample_baseline)->Unit(benchmark::kMillisecond);

void BM_resample(benchmark::State& state)
{
    const auto& in = input();
    auto design =
        RationalResampler::design(source_rate, target_rate, wobrix::core::resample::system_design_parameters,
                                  wobrix::core::resample::coefficient_size);
    if (!design.ok())
    {
        state.SkipWithError("design failed");
        return;
    }
    const RationalResampler resampler(design.value());
    std::vector<std::vector<float>> out(channels, std::vector<float>(block_frames));
    const std::span<const float> in_planes[channels] = {in[0], in[1]};
    for (auto _ : state)
    {
        SourcePosition at{0, 0};
        for (std::size_t done = 0; done < output_frames; done += block_frames)
        {
            const std::size_t k = std::min(block_frames, output_frames - done);
            const std::span<float> out_planes[channels] = {std::span<float>(out[0]).first(k),
                                                           std::span<float>(out[1]).first(k)};
            resampler.render(in_planes, 0, at, out_planes);
            benchmark::DoNotOptimize(out[0].data());
            benchmark::DoNotOptimize(out[1].data());
            benchmark::ClobberMemory();
            if (!resampler.advance(at, k))
                std::abort();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * output_frames * channels));
}
BENCHMARK(BM_resample)->Unit(benchmark::kMillisecond);

// A byte source over bytes in memory, so that file-system time stays out of the measurement.
class MemorySource final : public wobrix::io::format::ByteSource
{
public:
    explicit MemorySource(const std::vector<std::byte>& bytes) : bytes_(bytes) {}

    base::Result<std::size_t, wobrix::io::format::DecoderError> read(std::span<std::byte> into) override
    {
        const std::size_t n = std::min(into.size(), bytes_.size() - position_);
        std::memcpy(into.data(), bytes_.data() + position_, n);
        position_ += n;
        return n;
    }
    base::Result<std::uint64_t, wobrix::io::format::DecoderError> seek(wobrix::io::format::SeekOrigin origin,
                                                                       std::int64_t offset) override
    {
        const std::int64_t base = origin == wobrix::io::format::SeekOrigin::start ? 0
                                  : origin == wobrix::io::format::SeekOrigin::current
                                      ? std::int64_t(position_)
                                      : std::int64_t(bytes_.size());
        position_ = static_cast<std::size_t>(std::clamp<std::int64_t>(base + offset, 0, bytes_.size()));
        return std::uint64_t{position_};
    }
    bool is_seekable() const override { return true; }
    std::optional<std::uint64_t> byte_len() const override { return bytes_.size(); }

private:
    const std::vector<std::byte>& bytes_;
    std::size_t position_ = 0;
};

// The input as a 32-bit float stereo WAV file.
const std::vector<std::byte>& wav_file()
{
    static const std::vector<std::byte> bytes = []
    {
        const auto& in = input();
        const std::uint32_t data_bytes = static_cast<std::uint32_t>(in[0].size() * channels * sizeof(float));
        std::vector<std::byte> out;
        const auto put = [&out](const void* p, std::size_t n)
        {
            const auto* b = static_cast<const std::byte*>(p);
            out.insert(out.end(), b, b + n);
        };
        const auto put32 = [&put](std::uint32_t v) { put(&v, 4); };
        const auto put16 = [&put](std::uint16_t v) { put(&v, 2); };
        put("RIFF", 4);
        put32(36 + data_bytes);
        put("WAVEfmt ", 8);
        put32(16);
        put16(3); // IEEE float
        put16(channels);
        put32(source_rate);
        put32(source_rate * channels * sizeof(float));
        put16(channels * sizeof(float));
        put16(32);
        put("data", 4);
        put32(data_bytes);
        for (std::size_t k = 0; k < in[0].size(); ++k)
            for (std::size_t c = 0; c < channels; ++c)
                put(&in[c][k], sizeof(float));
        return out;
    }();
    return bytes;
}

base::Result<wobrix::io::format::FormatReader, wobrix::io::format::DecoderError> open_wav()
{
    return wobrix::io::format::open_audio_source(std::make_unique<MemorySource>(wav_file()), "wav");
}

void BM_resample_stream_baseline(benchmark::State& state)
{
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    wobrix::core::AudioBuffer block(channels, block_frames);
    std::vector<std::vector<float>> out(channels, std::vector<float>(2 * block_frames));
    std::size_t produced = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto reader = open_wav();
        soxr_error_t error = nullptr;
        soxr_t soxr = soxr_create(source_rate, target_rate, channels, &error, &io, &quality, &runtime);
        if (!reader.ok() || error != nullptr)
        {
            state.SkipWithError("could not open the WAV file or the reference resampler");
            break;
        }
        state.ResumeTiming();
        produced = 0;
        for (bool flushing = false;;)
        {
            std::size_t length = 0;
            if (!flushing)
            {
                auto read = reader->read_frames(block.whole());
                length = read.ok() ? *read : 0;
                flushing = length == 0;
            }
            const float* in_planes[channels] = {block.channel(0).data(), block.channel(1).data()};
            float* out_planes[channels] = {out[0].data(), out[1].data()};
            std::size_t taken = 0;
            std::size_t made = 0;
            soxr_process(soxr, flushing ? nullptr : in_planes, length, &taken, out_planes, out[0].size(),
                         &made);
            benchmark::DoNotOptimize(out[0].data());
            benchmark::DoNotOptimize(out[1].data());
            benchmark::ClobberMemory();
            produced += made;
            if (flushing && made == 0)
                break;
        }
        state.PauseTiming();
        soxr_delete(soxr);
        state.ResumeTiming();
    }
    state.counters["frames"] = static_cast<double>(produced);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * output_frames * channels));
}
BENCHMARK(BM_resample_stream_baseline)->Unit(benchmark::kMillisecond);

void BM_resample_stream(benchmark::State& state)
{
    auto design =
        RationalResampler::design(source_rate, target_rate, wobrix::core::resample::system_design_parameters,
                                  wobrix::core::resample::coefficient_size);
    if (!design.ok())
    {
        state.SkipWithError("design failed");
        return;
    }
    const auto resampler = std::make_shared<const RationalResampler>(design.value());
    wobrix::core::AudioBuffer block(channels, block_frames);
    std::size_t produced = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto reader = open_wav();
        if (!reader.ok())
        {
            state.SkipWithError("could not open the WAV file");
            break;
        }
        wobrix::io::stream::ResampleStream stream(std::move(reader).value(), resampler);
        state.ResumeTiming();
        produced = 0;
        for (;;)
        {
            auto read = stream.read(block.whole());
            if (!read.ok() || *read == 0)
                break;
            benchmark::DoNotOptimize(block.samples().data());
            benchmark::ClobberMemory();
            produced += *read;
        }
        state.PauseTiming();
        { // the reader and the stream are dropped outside the measurement
            auto dropped = std::move(stream);
        }
        state.ResumeTiming();
    }
    state.counters["frames"] = static_cast<double>(produced);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * output_frames * channels));
}
BENCHMARK(BM_resample_stream)->Unit(benchmark::kMillisecond);

} // namespace resample_bench
