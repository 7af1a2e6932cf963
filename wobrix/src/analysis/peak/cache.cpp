// Peak pyramid building (streamed from the reader, so memory follows the frames actually decoded rather than
// a header's claim) and column queries. Back-end threads only.

#include "wobrix/src/analysis/peak/cache.h"

#include "wobrix/src/core/audio.h"
#include "wobrix/src/core/math.h"
#include "wobrix/src/io/format/reader.h"
#include "wobrix/src/io/format/source.h"

#include "base/src/stop.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>

namespace wobrix::analysis::peak
{
namespace
{

constexpr std::uint64_t finest_block = 8;
// Samples per decoding chunk over all channels: small against any file, large enough to amortise the reads.
constexpr std::size_t chunk_samples = std::size_t{1} << 20;
constexpr std::size_t max_chunk_frames = 65536;

constexpr float positive_infinity = std::numeric_limits<float>::infinity();

// Comparisons with not a number are false, so these skip it.
float min_skipping_nan(float x, float minimum) noexcept
{
    return x < minimum ? x : minimum;
}
float max_skipping_nan(float x, float maximum) noexcept
{
    return x > maximum ? x : maximum;
}

// std::fmin and std::fmax without the library call: whichever operand is a number wins.
float fmin_inline(float a, float b) noexcept
{
    return (b < a || a != a) ? b : a;
}
float fmax_inline(float a, float b) noexcept
{
    return (b > a || a != a) ? b : a;
}

// Folds samples into blocks of one size as they arrive, carrying a partial block across calls, so that the
// entries do not depend on how the samples were split.
class BlockScan
{
public:
    explicit BlockScan(std::uint64_t block_size) noexcept { level_.block_size = block_size; }

    void reserve(std::size_t entries)
    {
        level_.minimums.reserve(entries);
        level_.maximums.reserve(entries);
    }

    void add(std::span<const float> samples)
    {
        const std::uint64_t b = level_.block_size;
        std::size_t i = 0;
        while (filled_ != 0 && i < samples.size())
            take(samples[i++]);
        if (b == finest_block)
        {
            // The common case, with a fixed trip count the compiler can unroll and vectorise.
            for (; samples.size() - i >= finest_block; i += finest_block)
            {
                float minimum = positive_infinity;
                float maximum = -positive_infinity;
                for (std::size_t k = 0; k < finest_block; ++k)
                {
                    minimum = min_skipping_nan(samples[i + k], minimum);
                    maximum = max_skipping_nan(samples[i + k], maximum);
                }
                level_.minimums.push_back(minimum);
                level_.maximums.push_back(maximum);
            }
        }
        for (; i < samples.size(); ++i)
            take(samples[i]);
    }

    PeakLevel finish() &&
    {
        if (filled_ != 0)
            flush();
        return std::move(level_);
    }

private:
    void take(float x) noexcept
    {
        minimum_ = min_skipping_nan(x, minimum_);
        maximum_ = max_skipping_nan(x, maximum_);
        if (++filled_ == level_.block_size)
            flush();
    }

    void flush()
    {
        level_.minimums.push_back(minimum_);
        level_.maximums.push_back(maximum_);
        minimum_ = positive_infinity;
        maximum_ = -positive_infinity;
        filled_ = 0;
    }

    PeakLevel level_;
    float minimum_ = positive_infinity;
    float maximum_ = -positive_infinity;
    std::uint64_t filled_ = 0;
};

PeakLevel coarser_level(const PeakLevel& finer)
{
    PeakLevel level;
    level.block_size = finer.block_size * 2;
    const std::size_t entries = finer.minimums.size();
    level.minimums.reserve((entries + 1) / 2);
    level.maximums.reserve((entries + 1) / 2);
    for (std::size_t i = 0; i + 1 < entries; i += 2)
    {
        level.minimums.push_back(fmin_inline(finer.minimums[i], finer.minimums[i + 1]));
        level.maximums.push_back(fmax_inline(finer.maximums[i], finer.maximums[i + 1]));
    }
    if (entries % 2 == 1)
    {
        level.minimums.push_back(finer.minimums.back());
        level.maximums.push_back(finer.maximums.back());
    }
    return level;
}

// Level 0 and every doubling until one block would reach the total frame count.
std::vector<PeakLevel> pyramid(PeakLevel finest, std::uint64_t frames)
{
    std::vector<PeakLevel> levels;
    levels.push_back(std::move(finest));
    for (;;)
    {
        base::check(!levels.empty(), "the finest level is always there");
        const PeakLevel& last = levels.back();
        if (last.block_size >= frames - std::min(frames, last.block_size)) // 2b >= frames without overflow
            break;
        levels.push_back(coarser_level(last));
    }
    return levels;
}

bool is_valid_utf8(std::string_view text) noexcept
{
    std::size_t i = 0;
    while (i < text.size())
    {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        if (length == 0 || i + length > text.size())
            return false;
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
        {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
        static constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

} // namespace

PeakLevel PeakLevel::from_samples(std::span<const float> samples, std::uint64_t block_size)
{
    base::check(block_size != 0, "attempt to divide by zero");
    BlockScan scan(block_size);
    scan.add(samples);
    return std::move(scan).finish();
}

std::optional<std::string> extension_hint(const std::string& path)
{
    std::string_view rest(path);
    while (rest.size() > 1 && rest.back() == '/')
        rest.remove_suffix(1);
    const std::size_t slash = rest.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    if (name == "..")
        return std::nullopt;
    std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    std::string_view extension = name.substr(dot + 1);
    if (!is_valid_utf8(extension))
        return std::nullopt;
    std::string hint(extension);
    for (char& c : hint)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return hint;
}

base::Result<PeakCache, PeakCacheError> PeakCache::from_file(const std::string& path)
{
    using io::format::FormatReader;
    PeakCache cache;
    std::error_code error;
    if (std::uint64_t length = std::filesystem::file_size(path, error); !error)
        cache.file_length_ = length;
    if (auto time = std::filesystem::last_write_time(path, error); !error)
        cache.last_write_time_ = time;

    std::optional<std::string> hint = extension_hint(path);
    auto source = io::format::FileSource::open(path);
    if (!source)
        return base::fail(PeakCacheError{path, source.error()});
    auto opened = FormatReader::open(std::make_unique<io::format::BufferedSource>(std::move(*source)), hint);
    if (!opened)
        return base::fail(PeakCacheError{path, opened.error()});
    FormatReader& reader = *opened;

    if (!reader.total_frames())
        return base::fail(PeakCacheError{path, PeakCacheError::NoDeclaredLength{}});
    const std::uint64_t total = *reader.total_frames();
    const std::size_t channels = io::format::channel_count(reader.codec_params().channel_layout).value_or(0);
    if (channels == 0 && total > 0)
        return base::fail(PeakCacheError{path, PeakCacheError::ReadFailure{base::Error{std::string(
                                                   io::format::messages::read_without_channels)}}});

    // Decoded in chunks and folded into level 0 as it comes: memory follows the frames the file really holds,
    // however large a total its header claims.
    std::vector<BlockScan> scans(channels, BlockScan(finest_block));
    // Growing level 0 by doubling costs copies and page faults on long files, so it is sized up front, but
    // only as far as the file's size vouches for: one frame per byte over all channels (true of every PCM
    // layout and of ordinary compression), never the header's total alone. Beyond that it grows as decoded.
    if (cache.file_length_ && channels > 0)
    {
        std::uint64_t vouched = std::min<std::uint64_t>(total, *cache.file_length_ / channels);
        for (BlockScan& scan : scans)
            scan.reserve(static_cast<std::size_t>((vouched + finest_block - 1) / finest_block));
    }
    const std::size_t chunk_frames = std::clamp<std::size_t>(
        chunk_samples / std::max<std::size_t>(channels, 1) / finest_block * finest_block, finest_block,
        max_chunk_frames);
    core::AudioBuffer chunk(channels, channels == 0 ? 0 : chunk_frames);
    std::uint64_t filled = 0;
    while (filled < total)
    {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_frames, total - filled));
        auto got = reader.read_frames(chunk.slice(0, want));
        if (!got)
            return base::fail(PeakCacheError{path, PeakCacheError::ReadFailure{got.error()}});
        if (*got == 0)
            return base::fail(PeakCacheError{path, PeakCacheError::EndedEarly{}});
        for (std::size_t c = 0; c < channels; ++c)
            scans[c].add(chunk.channel(c).first(*got));
        filled += *got;
    }

    cache.frames_ = total;
    cache.levels_.reserve(channels);
    for (BlockScan& scan : scans)
        cache.levels_.push_back(pyramid(std::move(scan).finish(), total));
    return cache;
}

std::vector<std::pair<float, float>> PeakCache::peaks(std::size_t channel, std::uint64_t start,
                                                      std::uint64_t end, std::size_t columns) const
{
    std::vector<std::pair<float, float>> result;
    if (columns == 0)
        return result;
    base::check(channel < levels_.size(), "peaks are asked of a channel the cache holds");
    base::check(start <= end, "a peak range does not end before it starts");
    const std::vector<PeakLevel>& channel_levels = levels_[channel];

    // Samples per column, then the level whose blocks are at most half a column (level 0 up to 16 per
    // column).
    const std::uint64_t per_column = (end - start + columns - 1) / columns;
    const std::uint64_t below = per_column <= 1 ? 0 : std::bit_floor(per_column - 1);
    const std::size_t wanted =
        static_cast<std::size_t>(std::bit_width(std::max<std::uint64_t>(finest_block, below)) - 4);
    const PeakLevel& level = channel_levels[std::min(wanted, channel_levels.size() - 1)];

    const std::uint64_t block = level.block_size;
    const std::size_t entries = level.minimums.size();
    // Saturating: a level never covers anywhere near 2^64 samples, but the product must not wrap into range.
    const std::uint64_t covered = entries != 0 && block > std::numeric_limits<std::uint64_t>::max() / entries
                                      ? std::numeric_limits<std::uint64_t>::max()
                                      : block * entries;
    if (covered < end)
        base::fatal_stopf("sample range %llu..%llu exceeds the %llu samples this level covers",
                          static_cast<unsigned long long>(start), static_cast<unsigned long long>(end),
                          static_cast<unsigned long long>(covered));
    result.reserve(columns);
    if (entries == 0)
    {
        result.assign(columns, {0.0f, 0.0f});
        return result;
    }

    const double block_size = static_cast<double>(block);
    const double s = static_cast<double>(start);
    const double span = static_cast<double>(end) - s;
    std::uint64_t previous_last = core::saturating_to_u64(std::floor(s / block_size));
    double previous_x = s;
    for (std::size_t i = 0; i < columns; ++i)
    {
        const double x = s + static_cast<double>(i + 1) / static_cast<double>(columns) * span;
        const std::uint64_t last = core::saturating_to_u64(i + 1 == columns ? std::ceil(x / block_size)
                                                                            : std::round(x / block_size));
        float minimum = positive_infinity;
        float maximum = -positive_infinity;
        if (last == previous_last)
        {
            // More columns than entries here: take the entry under the column's middle.
            std::uint64_t middle = core::saturating_to_u64(std::floor((previous_x + x) * 0.5 / block_size));
            std::size_t index = static_cast<std::size_t>(std::min<std::uint64_t>(middle, entries - 1));
            minimum = level.minimums[index];
            maximum = level.maximums[index];
        }
        else
        {
            if (last > entries)
                base::fatal_stopf("a peak column ends at entry %llu, beyond the level's %zu entries",
                                  static_cast<unsigned long long>(last), entries);
            for (std::size_t k = static_cast<std::size_t>(previous_last); k < last; ++k)
            {
                minimum = fmin_inline(minimum, level.minimums[k]);
                maximum = fmax_inline(maximum, level.maximums[k]);
            }
        }
        // Only not-a-number samples were seen.
        result.push_back(minimum > maximum ? std::pair{0.0f, 0.0f} : std::pair{minimum, maximum});
        previous_last = last;
        previous_x = x;
    }
    return result;
}

} // namespace wobrix::analysis::peak
