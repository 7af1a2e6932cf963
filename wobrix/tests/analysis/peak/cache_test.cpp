#include "wobrix/src/analysis/peak/cache.h"

#include "base/testing/fixture_dirs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace analysis_peak_cache_test
{

using wobrix::analysis::peak::extension_hint;
using wobrix::analysis::peak::PeakCache;
using wobrix::analysis::peak::PeakCacheError;
using wobrix::analysis::peak::PeakLevel;
using wobrix::analysis::peak::PeakValues;

constexpr float inf = std::numeric_limits<float>::infinity();
const float nan_value = std::numeric_limits<float>::quiet_NaN();

void put_u32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_u16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// A 32-bit float WAVE file; `channels` holds one vector per channel. `declared_bytes` overrides the data
// chunk's size field, to craft a header that lies about the length.
std::string write_wav(const std::string& name, const std::vector<std::vector<float>>& channels,
                      std::optional<std::uint32_t> declared_bytes = std::nullopt)
{
    const std::uint16_t count = static_cast<std::uint16_t>(channels.size());
    const std::size_t frames = channels.empty() ? 0 : channels[0].size();
    const std::uint32_t rate = 48000;
    const std::uint32_t data_bytes = static_cast<std::uint32_t>(frames * count * 4);
    std::string out = "RIFF";
    put_u32(out, 4 + 8 + 16 + 8 + data_bytes);
    out += "WAVEfmt ";
    put_u32(out, 16);
    put_u16(out, 3); // IEEE float
    put_u16(out, count);
    put_u32(out, rate);
    put_u32(out, rate * count * 4);
    put_u16(out, static_cast<std::uint16_t>(count * 4));
    put_u16(out, 32);
    out += "data";
    put_u32(out, declared_bytes.value_or(data_bytes));
    for (std::size_t i = 0; i < frames; ++i)
        for (const std::vector<float>& channel : channels)
        {
            std::uint32_t bits;
            std::memcpy(&bits, &channel[i], 4);
            put_u32(out, bits);
        }
    std::string path = testing::TempDir() + "peak_cache_" + name + ".wav";
    std::ofstream(path, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
    return path;
}

std::vector<float> random_samples(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> samples(n);
    for (float& x : samples)
        x = dist(rng);
    return samples;
}

// Minimum and maximum of frames [from, to) skipping not a number; (0, 0) when nothing was seen.
std::pair<float, float> brute_force(const std::vector<float>& samples, std::uint64_t from, std::uint64_t to)
{
    float minimum = inf;
    float maximum = -inf;
    for (std::uint64_t i = from; i < std::min<std::uint64_t>(to, samples.size()); ++i)
    {
        if (std::isnan(samples[i]))
            continue;
        minimum = std::min(minimum, samples[i]);
        maximum = std::max(maximum, samples[i]);
    }
    return minimum > maximum ? std::pair{0.0f, 0.0f} : std::pair{minimum, maximum};
}

// Float bits, so that +0 and -0 (equal as numbers) tell apart.
std::vector<std::uint32_t> bits_of(std::span<const float> values)
{
    std::vector<std::uint32_t> bits;
    for (float v : values)
        bits.push_back(std::bit_cast<std::uint32_t>(v));
    return bits;
}
std::vector<std::uint32_t> bits_of(const std::vector<std::pair<float, float>>& columns)
{
    std::vector<std::uint32_t> bits;
    for (const auto& [minimum, maximum] : columns)
    {
        bits.push_back(std::bit_cast<std::uint32_t>(minimum));
        bits.push_back(std::bit_cast<std::uint32_t>(maximum));
    }
    return bits;
}

// Readable failures: which reason, and its text where it has one.
std::string describe(const PeakCacheError& error)
{
    struct Visitor
    {
        std::string operator()(const wobrix::io::format::DecoderError& e) const
        {
            return "decoder: " + e.message;
        }
        std::string operator()(const PeakCacheError::NoDeclaredLength&) const { return "no declared length"; }
        std::string operator()(const PeakCacheError::ReadFailure& e) const
        {
            return "read: " + e.error.message;
        }
        std::string operator()(const PeakCacheError::EndedEarly&) const { return "ended early"; }
    };
    return error.path + ": " + std::visit(Visitor{}, error.reason);
}

PeakCache build(const std::string& path)
{
    auto cache = PeakCache::from_file(path);
    if (!cache.ok())
        ADD_FAILURE() << "could not build " << describe(cache.error());
    return std::move(cache).value();
}

TEST(PeakLevel, FoldsBlocksSkippingNotANumber)
{
    std::vector<float> samples = random_samples(20, 1);
    samples[3] = nan_value;
    PeakLevel level = PeakLevel::from_samples(samples, 8);
    EXPECT_EQ(level.block_size, 8u);
    ASSERT_EQ(level.minimums.size(), 3u) << "blocks of 8, 8 and 4";
    ASSERT_EQ(level.maximums.size(), 3u);
    for (std::size_t b = 0; b < 3; ++b)
    {
        auto expected = brute_force(samples, 8 * b, 8 * b + 8);
        EXPECT_EQ(level.minimums[b], expected.first) << "block " << b;
        EXPECT_EQ(level.maximums[b], expected.second) << "block " << b;
    }

    PeakLevel only_nan = PeakLevel::from_samples(std::vector<float>(5, nan_value), 4);
    EXPECT_EQ(only_nan.minimums, (PeakValues{inf, inf}));
    EXPECT_EQ(only_nan.maximums, (PeakValues{-inf, -inf}));
}

// Samples taken one at a time: a sample replaces the running extreme only when strictly beyond it, so of +0
// and -0 the one met first stays. Every level, however it is computed, must keep that to the bit; the
// samples mix both zeros, not a number and infinities over lengths that end inside a group of blocks.
TEST(PeakLevel, LevelsKeepTheFirstOfEqualExtremes)
{
    const float palette[] = {0.0f, -0.0f, nan_value, 0.5f, -0.5f, inf, -inf, 0.0f, -0.0f};
    std::mt19937 rng(12);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(palette) - 1);
    for (std::size_t frames : {1000u, 1031u, 4096u})
    {
        SCOPED_TRACE(frames);
        std::vector<float> samples(frames);
        for (float& x : samples)
            x = palette[pick(rng)];
        // Long runs of one zero or the other, so that whole blocks tie.
        std::fill(samples.begin() + 64, samples.begin() + 128, -0.0f);
        std::fill(samples.begin() + 96, samples.begin() + 100, 0.0f);

        PeakCache cache = build(write_wav("ties" + std::to_string(frames), {samples}));
        for (const PeakLevel& level : cache.levels(0))
        {
            SCOPED_TRACE(level.block_size);
            std::vector<float> minimums;
            std::vector<float> maximums;
            for (std::size_t from = 0; from < frames; from += level.block_size)
            {
                float minimum = inf;
                float maximum = -inf;
                for (std::size_t i = from; i < std::min<std::size_t>(from + level.block_size, frames); ++i)
                {
                    minimum = samples[i] < minimum ? samples[i] : minimum;
                    maximum = samples[i] > maximum ? samples[i] : maximum;
                }
                minimums.push_back(minimum);
                maximums.push_back(maximum);
            }
            EXPECT_EQ(bits_of(level.minimums), bits_of(minimums));
            EXPECT_EQ(bits_of(level.maximums), bits_of(maximums));
        }
    }
}

TEST(PeakCache, BuildsLevelsUntilABlockReachesTheLength)
{
    struct Case
    {
        std::size_t frames;
        std::vector<std::size_t> entries; // per level, finest first
    };
    const Case cases[] = {
        {1, {1}}, {16, {2}}, {17, {3, 2}}, {20, {3, 2}}, {1000, {125, 63, 32, 16, 8, 4, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frames);
        PeakCache cache =
            build(write_wav("levels" + std::to_string(c.frames), {random_samples(c.frames, 2)}));
        EXPECT_EQ(cache.frames(), c.frames);
        ASSERT_EQ(cache.channels(), 1u);
        std::vector<std::size_t> entries;
        std::uint64_t block = 8;
        for (const PeakLevel& level : cache.levels(0))
        {
            EXPECT_EQ(level.block_size, block);
            EXPECT_EQ(level.maximums.size(), level.minimums.size());
            entries.push_back(level.minimums.size());
            block *= 2;
        }
        EXPECT_EQ(entries, c.entries);
    }
}

// Where column edges fall on block edges, each column is exactly the min/max of its frames; elsewhere the
// edges are rounded to the chosen level's blocks, and the column is the min/max of the frames of the blocks
// it takes. Either way it must match a scan of the samples themselves. The non-aligned rows also pin the
// level choice: another block size would round the edges elsewhere.
TEST(PeakCache, ColumnsMatchABruteForceScanAtSeveralZooms)
{
    struct Query
    {
        std::uint64_t start;
        std::uint64_t end;
        std::size_t columns;
        std::uint64_t block; // of the level the query should use
    };
    struct Case
    {
        std::size_t frames;
        std::vector<Query> queries;
    };
    const Case cases[] = {
        {4096,
         {{0, 4096, 256, 8},
          {0, 4096, 64, 32},
          {0, 4096, 8, 256},
          {0, 4096, 1, 2048},
          {1024, 3072, 32, 32},
          {100, 3000, 50, 32},
          {5, 4000, 7, 512}}},
        {100000, {{0, 100000, 100, 512}, {12345, 99999, 33, 2048}, {0, 800, 100, 8}}},
    };
    for (const Case& c : cases)
    {
        const std::vector<std::vector<float>> channels = {random_samples(c.frames, 3),
                                                          random_samples(c.frames, 4)};
        PeakCache cache = build(write_wav("zoom" + std::to_string(c.frames), channels));
        for (const Query& q : c.queries)
        {
            for (std::size_t channel = 0; channel < 2; ++channel)
            {
                SCOPED_TRACE(testing::Message()
                             << c.frames << " frames, channel " << channel << ", " << q.start << ".." << q.end
                             << " in " << q.columns << " columns");
                const auto peaks = cache.peaks(channel, q.start, q.end, q.columns);
                ASSERT_EQ(peaks.size(), q.columns);
                const double b = static_cast<double>(q.block);
                std::uint64_t previous = q.start / q.block;
                for (std::size_t i = 0; i < q.columns; ++i)
                {
                    double x = q.start + static_cast<double>(i + 1) / q.columns * (q.end - q.start);
                    auto last =
                        static_cast<std::uint64_t>(i + 1 == q.columns ? std::ceil(x / b) : std::round(x / b));
                    ASSERT_GT(last, previous) << "rows are chosen with at least one block per column";
                    EXPECT_EQ(peaks[i], brute_force(channels[channel], previous * q.block, last * q.block))
                        << "column " << i;
                    previous = last;
                }
            }
        }
    }
}

// The column walk in its plain form: the level for the samples per column, each column's edge rounded to
// that level's blocks, the entry under a column's middle where edges coincide.
std::vector<std::pair<float, float>> plain_walk(const PeakCache& cache, std::uint64_t start,
                                                std::uint64_t end, std::size_t columns)
{
    const std::uint64_t per_column = (end - start + columns - 1) / columns;
    const std::uint64_t below = per_column <= 1 ? 0 : std::bit_floor(per_column - 1);
    const auto& levels = cache.levels(0);
    const PeakLevel& level = levels[std::min<std::size_t>(
        static_cast<std::size_t>(std::log2(std::max<std::uint64_t>(8, below))) - 3, levels.size() - 1)];
    const double b = static_cast<double>(level.block_size);
    const double s = static_cast<double>(start);
    const double span = static_cast<double>(end) - s;
    std::vector<std::pair<float, float>> result;
    auto previous = static_cast<std::uint64_t>(std::floor(s / b));
    double previous_x = s;
    for (std::size_t i = 0; i < columns; ++i)
    {
        const double x = s + static_cast<double>(i + 1) / static_cast<double>(columns) * span;
        const auto last = static_cast<std::uint64_t>(i + 1 == columns ? std::ceil(x / b) : std::round(x / b));
        float minimum = inf;
        float maximum = -inf;
        if (last == previous)
        {
            const auto middle =
                std::min<std::uint64_t>(static_cast<std::uint64_t>(std::floor((previous_x + x) * 0.5 / b)),
                                        level.minimums.size() - 1);
            minimum = level.minimums[middle];
            maximum = level.maximums[middle];
        }
        for (std::uint64_t k = previous; k < last; ++k)
        {
            minimum = std::fmin(minimum, level.minimums[k]);
            maximum = std::fmax(maximum, level.maximums[k]);
        }
        result.push_back(minimum > maximum ? std::pair{0.0f, 0.0f} : std::pair{minimum, maximum});
        previous = last;
        previous_x = x;
    }
    return result;
}

// Column edges that fall exactly half way between two block edges round up, so a walk must round each edge
// as the plain form does, to the bit; most rows here put every other edge on such a tie (1.5 blocks per
// column from a block edge), others take one to three entries per column, more columns than entries, the
// last column's ceiling, tile-sized column counts, and random ranges. Each column is compared as float bits.
TEST(PeakCache, ColumnEdgesMatchThePlainWalk)
{
    constexpr std::size_t frames = 200000;
    std::vector<float> samples = random_samples(frames, 13);
    for (std::size_t i = 0; i < frames; i += 97)
        samples[i] = i % 2 == 0 ? 0.0f : -0.0f;
    for (std::size_t i = 5000; i < 5200; ++i)
        samples[i] = nan_value;
    // The second half only of zeros of either sign and one other value, so that nearly every entry's
    // minimum (then maximum) is a zero and the entries a column combines tie: the first one must win.
    std::mt19937 signs(15);
    for (std::size_t i = frames / 2; i < frames; ++i)
    {
        const float other = i < frames * 3 / 4 ? 0.5f : -0.5f;
        const float palette[] = {0.0f, -0.0f, other};
        samples[i] = palette[signs() % 3];
    }
    PeakCache cache = build(write_wav("edges", {samples}));

    struct Query
    {
        std::uint64_t start;
        std::uint64_t end;
        std::size_t columns;
    };
    std::vector<Query> queries = {
        {0, 2000 * 24, 2000},         // 1.5 blocks of 16 per column: every other edge a tie
        {1600, 1600 + 300 * 48, 300}, // 1.5 blocks of 32, from a block edge
        {8, 8 + 257 * 12, 257},       // 1.5 blocks of 8, a column past a tile of 256
        {0, 800, 100},                // exactly one entry per column
        {0, 800, 333},                // more columns than entries
        {3, 4099, 7},                 // edges off the block grid, last column a ceiling
        {0, frames, 1},               // one column over the coarsest level: many entries
        {0, frames, 3},               //
        {4990, 5210, 11},             // a stretch of not a number
        {frames - 1, frames, 5},      // one frame in five columns
        {frames, frames, 4},          // an empty range
        {123457, 199999, 1024},       //
    };
    std::mt19937 rng(14);
    for (int n = 0; n < 200; ++n)
    {
        std::uniform_int_distribution<std::uint64_t> frame(0, frames);
        std::uint64_t a = frame(rng), b = frame(rng);
        std::uniform_int_distribution<std::size_t> width(1, 3000);
        queries.push_back({std::min(a, b), std::max(a, b), width(rng)});
    }
    for (const Query& q : queries)
    {
        SCOPED_TRACE(testing::Message() << q.start << ".." << q.end << " in " << q.columns << " columns");
        EXPECT_EQ(bits_of(cache.peaks(0, q.start, q.end, q.columns)),
                  bits_of(plain_walk(cache, q.start, q.end, q.columns)));
    }
}

// 200 columns over 800 frames (100 blocks of 8): each column shows the block under its middle.
TEST(PeakCache, RepeatsEntriesWhenColumnsOutnumberThem)
{
    const std::vector<float> samples = random_samples(800, 5);
    PeakCache cache = build(write_wav("repeat", {samples}));
    for (std::size_t columns : {200u, 333u, 800u})
    {
        SCOPED_TRACE(columns);
        const auto peaks = cache.peaks(0, 0, 800, columns);
        for (std::size_t i = 0; i < columns; ++i)
        {
            std::uint64_t middle = static_cast<std::uint64_t>((i + 0.5) * 800.0 / columns);
            std::uint64_t block = middle / 8;
            ASSERT_EQ(peaks[i], brute_force(samples, block * 8, block * 8 + 8)) << "column " << i;
        }
    }
}

TEST(PeakCache, NotANumberBlocksShowAsZero)
{
    std::vector<float> samples = random_samples(64, 6);
    for (std::size_t i = 8; i < 16; ++i)
        samples[i] = nan_value; // block 1 holds nothing else
    samples[20] = nan_value;    // block 2 still has numbers
    PeakCache cache = build(write_wav("nan", {samples}));
    const auto fine = cache.peaks(0, 0, 64, 8);
    EXPECT_EQ(fine[1], (std::pair{0.0f, 0.0f}));
    EXPECT_EQ(fine[2], brute_force(samples, 16, 24));
    // Coarser levels ignore the empty block when combining it with its neighbour.
    const auto coarse = cache.peaks(0, 0, 64, 2);
    EXPECT_EQ(coarse[0], brute_force(samples, 0, 32));
}

TEST(PeakCache, EmptyQueryAndMetadata)
{
    const std::string path = write_wav("meta", {random_samples(100, 7), random_samples(100, 8)});
    PeakCache cache = build(path);
    EXPECT_TRUE(cache.peaks(1, 0, 100, 0).empty());
    EXPECT_EQ(cache.file_length(), std::filesystem::file_size(path));
    EXPECT_EQ(cache.last_write_time(), std::filesystem::last_write_time(path));
    EXPECT_EQ(cache.channels(), 2u);
}

TEST(PeakCache, ReportsFailuresWithThePath)
{
    const std::string missing = testing::TempDir() + "peak_cache_missing.wav";
    auto not_found = PeakCache::from_file(missing);
    ASSERT_FALSE(not_found.ok());
    EXPECT_EQ(not_found.error().path, missing);
    ASSERT_TRUE(std::holds_alternative<wobrix::io::format::DecoderError>(not_found.error().reason));
    EXPECT_EQ(std::get<wobrix::io::format::DecoderError>(not_found.error().reason).io_kind,
              wobrix::io::format::IoErrorKind::not_found);

    const std::string garbage = testing::TempDir() + "peak_cache_garbage.wav";
    std::ofstream(garbage, std::ios::binary) << std::string(300, '\x07');
    auto unreadable = PeakCache::from_file(garbage);
    ASSERT_FALSE(unreadable.ok());
    EXPECT_EQ(unreadable.error().path, garbage);
    EXPECT_TRUE(std::holds_alternative<wobrix::io::format::DecoderError>(unreadable.error().reason));
}

// A header that claims far more frames than the file holds ends early, without the build ever asking for
// memory for the claimed length: here a FLAC stream header patched to claim 2^36 - 1 frames (about 550 GB of
// decoded samples for the two channels) over a 1200-frame stream.
TEST(PeakCache, HeaderClaimingMoreThanTheFileHoldsEndsEarly)
{
    std::ifstream fixture(vessik_testing::test_dir() + "/fixtures/flac16.flac", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(fixture)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 26u);
    ASSERT_EQ(bytes.substr(0, 4), "fLaC");
    // The stream info block's 36-bit total: the low nibble of byte 21 and bytes 22 to 25.
    bytes[21] = static_cast<char>(bytes[21] | 0x0F);
    for (int i = 22; i <= 25; ++i)
        bytes[i] = static_cast<char>(0xFF);
    const std::string path = testing::TempDir() + "peak_cache_liar.flac";
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    auto cache = PeakCache::from_file(path);
    ASSERT_FALSE(cache.ok());
    EXPECT_EQ(cache.error(), (PeakCacheError{path, PeakCacheError::EndedEarly{}})) << describe(cache.error());
}

TEST(PeakCache, HeaderWithoutLengthFails)
{
    // A data chunk size of 0 is how streamed WAVE files say that their length is unknown.
    const std::string path = write_wav("unknown_length", {random_samples(100, 10)}, 0u);
    auto cache = PeakCache::from_file(path);
    ASSERT_FALSE(cache.ok());
    EXPECT_EQ(cache.error(), (PeakCacheError{path, PeakCacheError::NoDeclaredLength{}}))
        << describe(cache.error());
}

TEST(PeakCache, ExtensionHintFromTheFinalComponent)
{
    struct Case
    {
        std::string path;
        std::optional<std::string> hint;
    };
    const Case cases[] = {
        {"/a/b/Take.WAV", "wav"},      {"song.tar.Gz", "gz"},   {"/a/b/noext", std::nullopt},
        {"/a/.hidden", std::nullopt},  {"/a/..", std::nullopt}, {"/a.d/file", std::nullopt},
        {"/a/b.flac/", "flac"},        {"/a/b.", ""},           {"/a/b.\xC3\xA9", "\xC3\xA9"},
        {"/a/b.w\xFFv", std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(extension_hint(c.path), c.hint);
    }
}

TEST(PeakCacheDeathTest, StopsOnBrokenInvariant)
{
    static PeakCache* small = nullptr;
    PeakCache cache = build(write_wav("death", {random_samples(20, 11)}));
    small = &cache;
    struct Case
    {
        const char* name;
        void (*run)();
        const char* expected;
    };
    // Each message must be a whole line, though not necessarily the first: the decoder may have written its
    // own lines to the standard error stream while the cache was built.
    const Case cases[] = {
        {"ZeroBlockSize", [] { (void)PeakLevel::from_samples(std::vector<float>(4, 0.0f), 0); },
         "(^|\n)attempt to divide by zero\n"},
        // 20 frames: the coarsest level has 2 blocks of 16, covering 32 samples.
        {"RangeBeyondTheLevel", [] { (void)small->peaks(0, 0, 40, 1); },
         "(^|\n)sample range 0\\.\\.40 exceeds the 32 samples this level covers\n"},
        {"ChannelBeyondTheCache", [] { (void)small->peaks(1, 0, 20, 4); },
         "(^|\n)peaks are asked of a channel the cache holds\n"},
        {"RangeEndsBeforeItStarts", [] { (void)small->peaks(0, 10, 5, 4); },
         "(^|\n)a peak range does not end before it starts\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.run(), c.expected);
    }
}

} // namespace analysis_peak_cache_test
