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
#include <cstring>
#include <iterator>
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

// Four lanes of floats, and the matching comparison masks. Where the target has no vector unit the compiler
// splits them into scalar operations with the same results.
using Lanes = float __attribute__((vector_size(16)));
using LaneMask = std::int32_t __attribute__((vector_size(16)));

Lanes load_lanes(const float* p) noexcept
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void store_lanes(float* p, Lanes v) noexcept
{
    std::memcpy(p, &v, sizeof v);
}

// The lane-wise forms of the two above (one instruction each on x86, which keeps the second operand on a tie
// or a not-a-number first operand, as the scalar forms do).
Lanes min_lanes_skipping_nan(Lanes x, Lanes minimum) noexcept
{
    return x < minimum ? x : minimum;
}
Lanes max_lanes_skipping_nan(Lanes x, Lanes maximum) noexcept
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
Lanes fmin_lanes(Lanes a, Lanes b) noexcept
{
    const LaneMask take_b = (b < a) | (a != a);
    return take_b ? b : a;
}
Lanes fmax_lanes(Lanes a, Lanes b) noexcept
{
    const LaneMask take_b = (b > a) | (a != a);
    return take_b ? b : a;
}

// Rows r0..r3 of a 4 x 4 block become its columns.
void transpose(Lanes& r0, Lanes& r1, Lanes& r2, Lanes& r3) noexcept
{
    const Lanes t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5);
    const Lanes t1 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);
    const Lanes t2 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);
    const Lanes t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
    r0 = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    r1 = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    r2 = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    r3 = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// Folds one run of samples, the one-at-a-time fold from +infinity (or -infinity), given as a tree: a later
// part's result replaces an earlier one's only when strictly smaller (larger), which is what the running fold
// does when it meets that part's first extreme sample. Partial results are never not a number, so the
// outcome is the running fold's to the bit, the zero kept on a tie of +0 and -0 included.
struct RunFold
{
    Lanes minimum;
    Lanes maximum;
};

RunFold fold_pair(Lanes first, Lanes second) noexcept
{
    const Lanes high = {positive_infinity, positive_infinity, positive_infinity, positive_infinity};
    return {min_lanes_skipping_nan(second, min_lanes_skipping_nan(first, high)),
            max_lanes_skipping_nan(second, max_lanes_skipping_nan(first, -high))};
}

RunFold fold_runs(RunFold earlier, RunFold later) noexcept
{
    return {min_lanes_skipping_nan(later.minimum, earlier.minimum),
            max_lanes_skipping_nan(later.maximum, earlier.maximum)};
}

// Four whole blocks of eight (32 samples) into their four minimums and maximums: transposed so that each lane
// holds one block and takes its samples in order.
RunFold fold_four_blocks(const float* samples) noexcept
{
    Lanes c0 = load_lanes(samples), c1 = load_lanes(samples + 8), c2 = load_lanes(samples + 16),
          c3 = load_lanes(samples + 24);
    Lanes c4 = load_lanes(samples + 4), c5 = load_lanes(samples + 12), c6 = load_lanes(samples + 20),
          c7 = load_lanes(samples + 28);
    transpose(c0, c1, c2, c3); // samples 0 to 3 of each block
    transpose(c4, c5, c6, c7); // samples 4 to 7
    return fold_runs(fold_runs(fold_pair(c0, c1), fold_pair(c2, c3)),
                     fold_runs(fold_pair(c4, c5), fold_pair(c6, c7)));
}

// The column walk works through the stack a tile of columns at a time.
constexpr std::size_t tile_entries = 256;

// `count` more entries at the end of `values`, for the caller to store into: the level's allocator leaves
// them unset, so each entry is written once, by the fold.
float* grow(PeakValues& values, std::size_t count)
{
    const std::size_t size = values.size();
    values.resize(size + count);
    return values.data() + size;
}

// The floor, the rounding half away from zero and the ceiling of x >= 0 as an index, each equal to
// core::saturating_to_u64 of std::floor, std::round and std::ceil (0 for not a number or below zero), without
// the library calls that the column walk would otherwise make for every column.
struct IndexParts
{
    std::uint64_t whole = 0;
    double fraction = 0.0;
};

IndexParts index_parts(double x) noexcept
{
    if (!(x > 0.0))
        return {};
    // At and above 2^52 every double is a whole number; 2^63 and beyond would not fit the signed conversion.
    if (x >= 0x1p63)
        return {core::saturating_to_u64(x), 0.0};
    const auto whole = static_cast<std::uint64_t>(static_cast<std::int64_t>(x));
    return {whole, x - static_cast<double>(whole)}; // exact: the fraction is on x's own grid
}
std::uint64_t floor_index(double x) noexcept
{
    return index_parts(x).whole;
}
std::uint64_t round_index(double x) noexcept
{
    const IndexParts parts = index_parts(x);
    return parts.whole + (parts.fraction >= 0.5 ? 1 : 0);
}
std::uint64_t ceil_index(double x) noexcept
{
    const IndexParts parts = index_parts(x);
    return parts.whole + (parts.fraction > 0.0 ? 1 : 0);
}

// Below this many blocks every edge of a column walk, plus a half, fits the packed conversion to 32-bit
// whole numbers below.
constexpr std::uint64_t packed_edge_limit = std::uint64_t{1} << 30;

using Doubles = double __attribute__((vector_size(16)));
using DoubleMask = std::int64_t __attribute__((vector_size(16)));
using Int32Pair = std::int32_t __attribute__((vector_size(8)));

// Where the columns of a walk over frames [start, start + span) end: column i ends at frame x(i), and at the
// block last(i), rounded to the nearest block for every column but the last, which takes the block that
// holds its end.
struct ColumnEdges
{
    double start;
    double span;
    double column_count;
    double per_block;
    std::size_t columns;

    double x(std::size_t i) const noexcept
    {
        return start + static_cast<double>(i + 1) / column_count * span;
    }

    std::uint64_t last(std::size_t i) const noexcept
    {
        return i + 1 == columns ? ceil_index(x(i) * per_block) : round_index(x(i) * per_block);
    }

    // last(i) for the `count` columns from `from`, two at a time. The lanes take the very operations of x(i)
    // in the same order, so the edges are the same to the bit; an edge at or above 0 rounds half up as the
    // whole part of itself plus a half (exact below 2^52), which the conversion to whole numbers truncates
    // to. Only for walks whose end is below packed_edge_limit blocks.
    void packed_lasts(std::size_t from, std::size_t count, std::uint64_t* lasts) const noexcept
    {
        const std::size_t plain = from + count == columns ? count - 1 : count; // the walk's last is a ceiling
        Doubles ordinal = {static_cast<double>(from + 1), static_cast<double>(from + 2)};
        std::size_t j = 0;
        for (; j + 2 <= plain; j += 2)
        {
            const Doubles y = (start + ordinal / column_count * span) * per_block;
            const DoubleMask whole =
                __builtin_convertvector(__builtin_convertvector(y + 0.5, Int32Pair), DoubleMask);
            std::memcpy(lasts + j, &whole, sizeof whole);
            ordinal += 2.0;
        }
        for (; j < count; ++j)
            lasts[j] = last(from + j);
    }
};

// The extremes of a column that takes no entry of its own or more than two (rare, so kept out of the common
// loop's registers); still (+infinity, -infinity) when nothing was seen.
[[gnu::noinline]] std::pair<float, float> other_column(const PeakLevel& level, const ColumnEdges& edges,
                                                       std::size_t i, std::uint64_t previous_last,
                                                       std::uint64_t last)
{
    const std::size_t entries = level.minimums.size();
    if (last == previous_last)
    {
        // More columns than entries here: take the entry under the column's middle.
        const double previous_x = i == 0 ? edges.start : edges.x(i - 1);
        const std::uint64_t middle = floor_index((previous_x + edges.x(i)) * 0.5 * edges.per_block);
        const auto index = static_cast<std::size_t>(std::min<std::uint64_t>(middle, entries - 1));
        return {level.minimums[index], level.maximums[index]};
    }
    float minimum = positive_infinity;
    float maximum = -positive_infinity;
    if (last > entries)
        base::fatal_stopf("a peak column ends at entry %llu, beyond the level's %zu entries",
                          static_cast<unsigned long long>(last), entries);
    // The running extremes start at infinity and are never not a number, so skipping not a number is
    // std::fmin and std::fmax here.
    for (auto k = static_cast<std::size_t>(previous_last); k < last; ++k)
    {
        minimum = min_skipping_nan(level.minimums[k], minimum);
        maximum = max_skipping_nan(level.maximums[k], maximum);
    }
    return {minimum, maximum};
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
            // The common case: four blocks at a time in vector lanes, stored straight into the entries
            // grown for them (the level's allocator leaves them unset, so growing writes nothing).
            const std::size_t groups = (samples.size() - i) / (4 * finest_block);
            float* minimums = grow(level_.minimums, 4 * groups);
            float* maximums = grow(level_.maximums, 4 * groups);
            for (std::size_t g = 0; g < groups; ++g, i += 4 * finest_block)
            {
                const RunFold blocks = fold_four_blocks(samples.data() + i);
                store_lanes(minimums + 4 * g, blocks.minimum);
                store_lanes(maximums + 4 * g, blocks.maximum);
            }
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
    const float* finer_minimums = finer.minimums.data();
    const float* finer_maximums = finer.maximums.data();
    // Four pairs at a time: the first and second of each pair gathered into lanes of their own.
    const std::size_t groups = entries / 8;
    float* minimums = grow(level.minimums, 4 * groups);
    float* maximums = grow(level.maximums, 4 * groups);
    std::size_t i = 0;
    for (std::size_t n = 0; n < 4 * groups; n += 4, i += 8)
    {
        const Lanes min_low = load_lanes(finer_minimums + i), min_high = load_lanes(finer_minimums + i + 4);
        const Lanes max_low = load_lanes(finer_maximums + i), max_high = load_lanes(finer_maximums + i + 4);
        store_lanes(minimums + n, fmin_lanes(__builtin_shufflevector(min_low, min_high, 0, 2, 4, 6),
                                             __builtin_shufflevector(min_low, min_high, 1, 3, 5, 7)));
        store_lanes(maximums + n, fmax_lanes(__builtin_shufflevector(max_low, max_high, 0, 2, 4, 6),
                                             __builtin_shufflevector(max_low, max_high, 1, 3, 5, 7)));
    }
    for (; i + 1 < entries; i += 2)
    {
        level.minimums.push_back(fmin_inline(finer_minimums[i], finer_minimums[i + 1]));
        level.maximums.push_back(fmax_inline(finer_maximums[i], finer_maximums[i + 1]));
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
    result.reserve(columns);
    peaks_in_runs(channel, start, end, columns,
                  [&](std::span<const std::pair<float, float>> run)
                  { result.insert(result.end(), run.begin(), run.end()); });
    return result;
}

void PeakCache::walk_columns(std::size_t channel, std::uint64_t start, std::uint64_t end, std::size_t columns,
                             void* context, TakeRun take) const
{
    if (columns == 0)
        return;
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
    std::pair<float, float> tile_columns[tile_entries];
    if (entries == 0)
    {
        std::fill(std::begin(tile_columns), std::end(tile_columns), std::pair{0.0f, 0.0f});
        for (std::size_t tile = 0; tile < columns; tile += tile_entries)
            take(context, {tile_columns, std::min(tile_entries, columns - tile)});
        return;
    }

    // Block sizes are powers of two, so multiplying by the inverse is exactly dividing by the size.
    base::check(std::has_single_bit(block), "peak level blocks are powers of two");
    const ColumnEdges edges{static_cast<double>(start), static_cast<double>(end) - static_cast<double>(start),
                            static_cast<double>(columns), 1.0 / static_cast<double>(block), columns};
    const bool packed = end / block < packed_edge_limit;
    const float* minimums = level.minimums.data();
    const float* maximums = level.maximums.data();
    std::uint64_t previous_last = floor_index(edges.start * edges.per_block);
    std::uint64_t lasts[tile_entries];
    for (std::size_t tile = 0; tile < columns; tile += tile_entries)
    {
        const std::size_t count = std::min(tile_entries, columns - tile);
        if (packed)
            edges.packed_lasts(tile, count, lasts);
        else
            for (std::size_t j = 0; j < count; ++j)
                lasts[j] = edges.last(tile + j);
        for (std::size_t j = 0; j < count; ++j)
        {
            const std::uint64_t last = lasts[j];
            float minimum;
            float maximum;
            // Nearly every column takes one or two entries, read without a branch on which: the entries
            // first and last - 1, the same one when there is only one (which leaves the extreme as it is).
            // Entries are never not a number (a block of only such samples holds the infinities), so the
            // first entry can start the fold.
            if (last - previous_last - 1 <= 1 && last <= entries)
            {
                const auto first = static_cast<std::size_t>(previous_last);
                const auto closing = static_cast<std::size_t>(last - 1);
                minimum = min_skipping_nan(minimums[closing], minimums[first]);
                maximum = max_skipping_nan(maximums[closing], maximums[first]);
            }
            else
            {
                const auto column = other_column(level, edges, tile + j, previous_last, last);
                minimum = column.first;
                maximum = column.second;
            }
            // Only not-a-number samples were seen.
            tile_columns[j] = minimum > maximum ? std::pair{0.0f, 0.0f} : std::pair{minimum, maximum};
            previous_last = last;
        }
        take(context, {tile_columns, count});
    }
}

} // namespace wobrix::analysis::peak
