/*
 * Checks query_audio_peaks and its PeakCacheRegistry against audio files that each test writes
 * into its own temporary folder. Expected peaks are either worked out straight from the samples by
 * brute_force_peaks or written by hand, and are compared for exact equality. answered_peaks and
 * refusal unwrap the two outcomes of a query. The registry tests pass one registry through a
 * series of queries, then look at its files and aliases maps through lock(). Their steps depend on
 * order, since a later answer may come from an entry that an earlier query filed.
 */
#include "backend/src/peaks/audio_peaks.h"

#include "backend/tests/support/audio_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace peaks_audio_peaks_test
{

namespace fs = std::filesystem;
using backend::peaks::max_peak_pixels;
using backend::peaks::PeakCacheRegistry;
using backend::peaks::PeaksRequest;
using backend::peaks::query_audio_peaks;
using backend::protocol::answer::PeakRange;
using backend::protocol::answer::QueryAnswer;
using backend::protocol::answer::QueryError;
using backend_test::TempFolder;
using backend_test::write_float_wav;

// NaN compares unequal even to itself, so a NaN that leaked into an answer would fail every
// EXPECT_EQ on it.
const float nan_value = std::numeric_limits<float>::quiet_NaN();

// The same frames and seed give the same samples again, so a test can rebuild a channel instead of
// keeping it. The range reaches further below zero than above, so scaling by the maximum alone
// would not pass for scaling by the largest magnitude.
std::vector<float> random_samples(std::size_t frames, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-0.8f, 0.6f);
    std::vector<float> samples(frames);
    for (float& x : samples)
        x = dist(rng);
    return samples;
}

// EXPECT_TRUE records a failure without leaving the function, so the check after it is what keeps
// a refused result from being dereferenced. The empty list returned then also fails the caller's
// comparison wherever peaks were expected.
std::vector<PeakRange> answered_peaks(PeakCacheRegistry& registry, const fs::path& path,
                                      const PeaksRequest& request)
{
    auto result = query_audio_peaks(registry, path, request);
    EXPECT_TRUE(result.ok());
    if (!result.ok())
        return {};
    return std::get<QueryAnswer::AudioPeaks>(result->value).peaks;
}

// The counterpart of answered_peaks: an unexpected answer is recorded as a failure and a default
// QueryError comes back, because error() has nothing to give on success.
QueryError refusal(PeakCacheRegistry& registry, const fs::path& path, const PeaksRequest& request)
{
    auto result = query_audio_peaks(registry, path, request);
    EXPECT_FALSE(result.ok());
    if (result.ok())
        return {};
    return result.error();
}

// The smallest and largest sample of frames [from, to), ignoring NaN; {0, 0} when none is a number.
PeakRange sample_range(const std::vector<float>& samples, std::uint64_t from, std::uint64_t to)
{
    // Starting from an inverted range lets the first number replace both ends. If no number turns
    // up, low stays above high, which is how the return line recognises an empty or all-NaN
    // stretch.
    float low = std::numeric_limits<float>::infinity();
    float high = -low;
    // The end is clamped because the last bin may reach past the file: with 10 samples and bins of
    // 8, the second bin asks for 8 to 16 and reads 8 and 9.
    for (std::uint64_t i = from; i < std::min<std::uint64_t>(to, samples.size()); ++i)
        if (!std::isnan(samples[i]))
        {
            low = std::min(low, samples[i]);
            high = std::max(high, samples[i]);
        }
    return low > high ? PeakRange{} : PeakRange{low, high};
}

// Each pixel straight from the samples: the level's bin length from the frames per pixel (the largest power
// of two below it, at least 8, at most the file's coarsest), then the pixel boundaries rounded to bins.
std::vector<PeakRange> brute_force_peaks(const std::vector<float>& samples, std::uint64_t start,
                                         std::uint64_t end, std::uint32_t pixels, bool normalize)
{
    // Needs at least one sample, at least one pixel and start <= end; zero pixels would divide by
    // zero, and no samples would make bins - 1 wrap around.
    const std::uint64_t frames = samples.size();
    const std::uint64_t per_pixel = (end - start + pixels - 1) / pixels;
    std::uint64_t coarsest = 8;
    while (2 * coarsest < frames)
        coarsest *= 2;
    std::uint64_t bin = 8;
    // The comparison is strict, so 16 frames per pixel stay at bins of 8. For 54321 frames over
    // 333 pixels, per_pixel is 164 and the bin grows to 128, since 256 is not below 164.
    while (2 * bin < per_pixel && bin < coarsest)
        bin *= 2;
    const std::uint64_t bins = (frames + bin - 1) / bin;
    const double span = static_cast<double>(end - start);
    std::vector<PeakRange> peaks;
    double x0 = static_cast<double>(start);
    // The start is rounded down, not to the nearest bin, so the first pixel includes the bin that
    // holds the start: frame 900 lies at bin 112.5 and begins at bin 112.
    std::uint64_t b0 = start / bin;
    for (std::uint32_t j = 0; j < pixels; ++j)
    {
        // Each boundary is computed from the pixel index rather than by adding a step, so rounding
        // errors do not build up. Changing the order of these operations could push a boundary
        // near a half bin to the other side and break the exact comparison.
        const double x1 = static_cast<double>(j + 1) / pixels * span + static_cast<double>(start);
        const double bins_to = x1 / static_cast<double>(bin);
        // Inner boundaries go to the nearest bin, halves upward: frame 68 is at 8.5 and gives 9.
        // The last one is rounded up so the tail is not lost: 10 frames in one pixel end at 1.25,
        // which must become 2 for frames 8 and 9 to count.
        const auto b1 =
            static_cast<std::uint64_t>(j + 1 == pixels ? std::ceil(bins_to) : std::round(bins_to));
        // A pixel narrower than a bin can have both boundaries on the same bin and would cover
        // nothing, so it shows the bin under its midpoint. With 100 frames over 40 pixels, the
        // first pixel spans 0 to 2.5, both ends round to 0, and bin 0 is used.
        if (b1 == b0)
        {
            const auto middle = std::min<std::uint64_t>(
                static_cast<std::uint64_t>((x0 + x1) * 0.5 / static_cast<double>(bin)), bins - 1);
            peaks.push_back(sample_range(samples, middle * bin, (middle + 1) * bin));
        }
        else
            peaks.push_back(sample_range(samples, b0 * bin, b1 * bin));
        // Each pixel starts at the rounded end of the one before, so neighbours that cover whole
        // bins neither overlap nor leave a gap.
        x0 = x1;
        b0 = b1;
    }
    if (normalize)
    {
        // The scale comes from the peaks of this request, not from the whole file, so the same
        // frames can be scaled differently in another span.
        float largest = 0.0f;
        for (const PeakRange& peak : peaks)
            largest = std::max({largest, std::fabs(peak.min), std::fabs(peak.max)});
        if (largest > 0.0f)
            for (PeakRange& peak : peaks)
                peak = {peak.min / largest, peak.max / largest};
    }
    return peaks;
}

// A span of frames and the number of pixels to spread it over; the end is start + duration and
// must stay within the file.
struct SpanCase
{
    std::uint32_t start;
    std::uint32_t duration;
    std::uint32_t pixels;
};

TEST(QueryAudioPeaks, MatchesTheSamplesOfEachPixel)
{
    TempFolder temp("peaks-spans");
    const std::vector<float> left = random_samples(70001, 1);
    std::vector<float> right = random_samples(70001, 2);
    // NaN among numbers is passed over; a stretch of nothing but NaN shows as {0, 0}.
    right[5] = nan_value;
    // Covers bins 8 to 19 of the finest level completely, so the {60, 120, 30} case has pixels
    // with no number at all.
    std::fill(right.begin() + 64, right.begin() + 160, nan_value);
    const fs::path path = temp.path() / "noise.wav";
    write_float_wav(path, {left, right});

    const SpanCase cases[] = {
        {0, 10, 1},          // ⌈10 / 8⌉: bins 0 and 1 of the finest level
        {0, 70001, 1},       // the whole file in one pixel, from the coarsest level
        {0, 70001, 2000},    // fewer pixels than bins
        {0, 800, 100},       // eight frames a pixel
        {0, 100, 40},        // more pixels than bins: the bin under each midpoint
        {3, 17, 1000},       // far more pixels than bins
        {900, 100, 7},       // boundaries between bins
        {12345, 54321, 333}, // a coarser level
        {69000, 1001, 64},   // ending at the last frame
        {60, 120, 30},       // over the stretch of NaN
    };
    // All the cases share one registry, so both channels and every bin length are asked of the
    // same file's entry.
    PeakCacheRegistry registry;
    for (const SpanCase& c : cases)
        for (std::uint32_t channel : {0u, 1u})
            for (bool normalize : {false, true})
            {
                SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.duration) + " over " +
                             std::to_string(c.pixels) + " channel " + std::to_string(channel) +
                             (normalize ? " normalised" : ""));
                const std::vector<PeakRange> expected = brute_force_peaks(
                    channel == 0 ? left : right, c.start, c.start + c.duration, c.pixels, normalize);
                EXPECT_EQ(answered_peaks(registry, path, {channel, c.start, c.duration, c.pixels, normalize}),
                          expected);
            }
}

// The quiet file's range is -0.25 to 0.2, so the divisor is 0.25 and the answer -1 to 0.8.
// Dividing by a power of two is exact, which lets 0.8f be compared directly.
TEST(QueryAudioPeaks, NormalisesToTheLargestMagnitude)
{
    TempFolder temp("peaks-normalise");
    const fs::path quiet = temp.path() / "quiet.wav";
    write_float_wav(quiet, {{0.0f, 0.1f, -0.25f, 0.2f, nan_value, 0.0f, 0.05f, 0.0f}});
    const fs::path silent = temp.path() / "silent.wav";
    write_float_wav(silent, {std::vector<float>(64, 0.0f)});
    PeakCacheRegistry registry;

    EXPECT_EQ(answered_peaks(registry, quiet, {0, 0, 8, 1, true}), (std::vector<PeakRange>{{-1.0f, 0.8f}}));
    // Nothing to scale by: zeros stay zeros rather than becoming NaN.
    EXPECT_EQ(answered_peaks(registry, silent, {0, 0, 64, 4, true}), std::vector<PeakRange>(4));
}

// Most requests here are wrong in more than one way, so the error returned shows which check runs
// first.
TEST(QueryAudioPeaks, RefusesInOrderUnreadableChannelThenRange)
{
    TempFolder temp("peaks-refusals");
    const fs::path stereo = temp.path() / "stereo.wav";
    write_float_wav(stereo, {random_samples(1000, 3), random_samples(1000, 4)});
    const fs::path missing = temp.path() / "missing.wav";
    const fs::path text = temp.path() / "text.wav";
    std::ofstream(text) << "no audio here";
    PeakCacheRegistry registry;

    struct RefusalCase
    {
        const char* name;
        fs::path path;
        PeaksRequest request;
        QueryError expected;
    };
    // The range errors carry the start, the end and the file's frame count. In the saturating case
    // the sum passes the 32-bit limit and is held at 4294967295; wrapped around it would be 704,
    // which would look like an end inside the 1000 frames.
    const RefusalCase cases[] = {
        {"missing",
         missing,
         {9, 5000, 1, 10, false},
         {QueryError::UnreadableAsset{missing, "error loading " + missing.string()}}},
        {"not audio",
         text,
         {0, 0, 1, 1, false},
         {QueryError::UnreadableAsset{text, "error loading " + text.string()}}},
        {"channel before range",
         stereo,
         {2, 5000, 1, 0, false},
         {QueryError::AssetChannelOutOfRange{stereo, 2, 2}}},
        {"one frame too many",
         stereo,
         {1, 900, 101, 10, false},
         {QueryError::AssetFramesOutOfRange{stereo, 900, 1001, 1000}}},
        {"range before pixels",
         stereo,
         {0, 1000, 1, 0, false},
         {QueryError::AssetFramesOutOfRange{stereo, 1000, 1001, 1000}}},
        {"end saturating",
         stereo,
         {0, 4294967000u, 1000, 1, false},
         {QueryError::AssetFramesOutOfRange{stereo, 4294967000u, 4294967295u, 1000}}},
    };
    for (const RefusalCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(registry, c.path, c.request), c.expected);
    }
}

TEST(QueryAudioPeaks, AnswersEmptyOrCappedListsWithoutRefusing)
{
    TempFolder temp("peaks-sizes");
    const fs::path stereo = temp.path() / "stereo.wav";
    write_float_wav(stereo, {random_samples(1000, 5), random_samples(1000, 6)});
    PeakCacheRegistry registry;

    // Duration 0 answers before the file is looked at: no refusal, nothing read or filed.
    EXPECT_EQ(answered_peaks(registry, temp.path() / "missing.wav", {7, 4000, 0, 10, false}),
              std::vector<PeakRange>{});
    EXPECT_TRUE(registry.lock()->files.empty());
    // The whole file and its last frame are inside; pixels 0 answers nothing once the range is checked.
    EXPECT_EQ(answered_peaks(registry, stereo, {1, 900, 100, 0, false}), std::vector<PeakRange>{});
    EXPECT_EQ(answered_peaks(registry, stereo, {1, 900, 100, 1, false}).size(), 1u);
    // Past the cap a request is answered for the cap's count.
    const std::vector<PeakRange> capped = answered_peaks(registry, stereo, {0, 0, 1000, 4000000000u, false});
    EXPECT_EQ(capped.size(), max_peak_pixels);
    EXPECT_EQ(capped, brute_force_peaks(random_samples(1000, 5), 0, 1000, max_peak_pixels, false));
}

TEST(PeakCacheRegistry, SharesOneEntryBetweenSpellingsOfAFile)
{
    TempFolder temp("peaks-aliases");
    fs::create_directory(temp.path() / "sub");
    const fs::path file = temp.path() / "sub" / "a.wav";
    write_float_wav(file, {random_samples(100, 7)});
    // Paths compare element by element, so the "." makes this a different map key although it
    // names the same file.
    const fs::path dotted = temp.path() / "sub" / "." / "a.wav";
    const fs::path linked = temp.path() / "link.wav";
    fs::create_symlink(file, linked);
    PeakCacheRegistry registry;

    const std::vector<PeakRange> first = answered_peaks(registry, file, {0, 0, 100, 10, false});
    EXPECT_EQ(answered_peaks(registry, dotted, {0, 0, 100, 10, false}), first);
    EXPECT_EQ(answered_peaks(registry, linked, {0, 0, 100, 10, false}), first);

    // The canonical path is asked for rather than assumed to equal file, because the temporary
    // folder may itself be reached through a link.
    const fs::path canonical = fs::canonical(file);
    auto files = registry.lock();
    EXPECT_EQ(files->files.size(), 1u);
    EXPECT_EQ(files->files.count(canonical), 1u);
    EXPECT_EQ(files->aliases,
              (std::map<fs::path, fs::path>{{file, canonical}, {dotted, canonical}, {linked, canonical}}));
}

TEST(PeakCacheRegistry, KeepsAnUnchangedEntryDecodesARewrittenFileAgainAndAnswersADeletedOne)
{
    TempFolder temp("peaks-fresh");
    const fs::path path = temp.path() / "take.wav";
    const std::vector<float> first = random_samples(200, 8);
    write_float_wav(path, {first});
    PeakCacheRegistry registry;
    const PeaksRequest whole{0, 0, 200, 20, false};
    EXPECT_EQ(answered_peaks(registry, path, whole), brute_force_peaks(first, 0, 200, 20, false));

    // Other samples of the same size, the last-write time put back to the nanosecond: nothing tells the
    // change, so the entry answers (the time read now must equal the one recorded at decoding).
    const auto decoded = fs::last_write_time(path);
    write_float_wav(path, {random_samples(200, 11)});
    fs::last_write_time(path, decoded);
    EXPECT_EQ(answered_peaks(registry, path, whole), brute_force_peaks(first, 0, 200, 20, false));

    // A new size.
    const std::vector<float> longer = random_samples(300, 9);
    write_float_wav(path, {longer});
    EXPECT_EQ(answered_peaks(registry, path, whole), brute_force_peaks(longer, 0, 200, 20, false));

    // The same size with a new last-write time.
    const std::vector<float> same_size = random_samples(300, 10);
    // Moving the time five seconds on makes the change visible even where the file system's clock
    // is too coarse to separate two quick writes.
    const auto written = fs::last_write_time(path);
    write_float_wav(path, {same_size});
    fs::last_write_time(path, written + std::chrono::seconds(5));
    EXPECT_EQ(answered_peaks(registry, path, whole), brute_force_peaks(same_size, 0, 200, 20, false));
    // Decoding again replaced the entry under the same key instead of adding another.
    EXPECT_EQ(registry.lock()->files.size(), 1u);

    // With the file gone there is nothing to compare or decode, so the answer must come from the
    // last decoded samples.
    fs::remove(path);
    EXPECT_EQ(answered_peaks(registry, path, whole), brute_force_peaks(same_size, 0, 200, 20, false));
}

TEST(PeakCacheRegistry, FilesNothingWhenDecodingFailsAndTriesAgain)
{
    TempFolder temp("peaks-retry");
    const fs::path path = temp.path() / "later.wav";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // query.
    std::ofstream(path) << "still being written";
    PeakCacheRegistry registry;

    EXPECT_EQ(refusal(registry, path, {0, 0, 8, 1, false}),
              (QueryError{QueryError::UnreadableAsset{path, "error loading " + path.string()}}));
    EXPECT_TRUE(registry.lock()->files.empty());
    EXPECT_TRUE(registry.lock()->aliases.empty());

    write_float_wav(path, {std::vector<float>(8, 0.5f)});
    EXPECT_EQ(answered_peaks(registry, path, {0, 0, 8, 1, false}), (std::vector<PeakRange>{{0.5f, 0.5f}}));
}

TEST(PeakCacheRegistry, EvictionLeavesNoAliasBehind)
{
    TempFolder temp("peaks-evict");
    const fs::path kept = temp.path() / "kept.wav";
    const fs::path forgotten = temp.path() / "forgotten.wav";
    write_float_wav(kept, {random_samples(50, 11)});
    write_float_wav(forgotten, {random_samples(50, 12)});
    fs::create_symlink(forgotten, temp.path() / "forgotten link.wav");
    PeakCacheRegistry registry;
    for (const fs::path& path : {kept, forgotten, temp.path() / "forgotten link.wav"})
        answered_peaks(registry, path, {0, 0, 50, 5, false});

    // forget takes the canonical path, the key of files, and must drop both spellings that lead to
    // it: the plain path and the link.
    registry.lock()->forget(fs::canonical(forgotten));
    {
        auto files = registry.lock();
        EXPECT_EQ(files->files.size(), 1u);
        EXPECT_EQ(files->files.count(fs::canonical(kept)), 1u);
        EXPECT_EQ(files->aliases, (std::map<fs::path, fs::path>{{kept, fs::canonical(kept)}}));
    }

    registry.lock()->clear();
    EXPECT_TRUE(registry.lock()->files.empty());
    EXPECT_TRUE(registry.lock()->aliases.empty());
}

} // namespace peaks_audio_peaks_test
