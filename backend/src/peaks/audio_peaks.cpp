// The peaks query over the registry: find or decode the file's pyramid, check the request against it, walk
// the pixels through the cache and normalise.

#include "backend/src/peaks/audio_peaks.h"

#include "backend/src/peaks/messages.h"
#include "backend/src/protocol/path_text.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

namespace backend::peaks
{
namespace
{

namespace fs = std::filesystem;
using protocol::answer::PeakRange;
using protocol::answer::QueryAnswer;
using protocol::answer::QueryError;
using wobrix::analysis::peak::PeakCache;

struct FileMetadata
{
    std::uint64_t length = 0;
    fs::file_time_type last_write_time;
};

// None when either cannot be read. Every cached query asks, so both come from one stat call rather than the
// two of fs::file_size and fs::last_write_time, with the same answers: a size for regular files only (links
// followed), and the time as the standard library makes it from the same seconds and nanoseconds, refused
// where it would not fit.
std::optional<FileMetadata> read_metadata(const fs::path& path)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    using namespace std::chrono;
    if (static_cast<double>(info.st_mtim.tv_sec) >= static_cast<double>(nanoseconds::max().count()) / 1e9)
        return std::nullopt;
    FileMetadata metadata;
    metadata.length = static_cast<std::uint64_t>(info.st_size);
    metadata.last_write_time = file_clock::from_sys(
        system_clock::time_point{seconds{info.st_mtim.tv_sec} + nanoseconds{info.st_mtim.tv_nsec}});
    return metadata;
}

// Peaks recorded for a file whose metadata cannot be read now (deleted, say) are used as they are.
bool is_fresh(const PeakCache& cache, const std::optional<FileMetadata>& current)
{
    return !current ||
           (cache.file_length() == current->length && cache.last_write_time() == current->last_write_time);
}

const PeakCache* fresh_entry(const PeakCacheFiles& files, const fs::path& canonical,
                             const std::optional<FileMetadata>& current)
{
    auto found = files.files.find(canonical);
    return found != files.files.end() && is_fresh(found->second, current) ? &found->second : nullptr;
}

// The file's pyramid: through the alias the path was asked by before, under its canonical path, or decoded
// now and filed (replacing a stale one). None when decoding fails, which files nothing.
const PeakCache* find_or_load(PeakCacheFiles& files, const fs::path& path)
{
    const std::optional<FileMetadata> current = read_metadata(path);
    if (auto alias = files.aliases.find(path); alias != files.aliases.end())
        if (const PeakCache* cache = fresh_entry(files, alias->second, current))
            return cache;

    std::error_code error;
    fs::path canonical = fs::canonical(path, error);
    if (error)
        canonical = path;
    const PeakCache* cache = fresh_entry(files, canonical, current);
    if (cache == nullptr)
    {
        auto loaded = PeakCache::from_file(path.native());
        if (!loaded)
            return nullptr;
        cache = &files.files.insert_or_assign(canonical, std::move(*loaded)).first->second;
    }
    files.aliases.insert_or_assign(path, std::move(canonical));
    return cache;
}

std::uint32_t saturating_u32(std::uint64_t value) noexcept
{
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

void normalize(std::vector<PeakRange>& peaks) noexcept
{
    float largest = 0.0f;
    for (const PeakRange& peak : peaks)
        for (float bound : {peak.min, peak.max})
            if (std::fabs(bound) > largest) // false for NaN, which is passed over
                largest = std::fabs(bound);
    if (largest > 0.0f)
        for (PeakRange& peak : peaks)
        {
            peak.min /= largest;
            peak.max /= largest;
        }
}

QueryAnswer peaks_answer(std::vector<PeakRange> peaks)
{
    return QueryAnswer{QueryAnswer::AudioPeaks{std::move(peaks)}};
}

} // namespace

protocol::answer::QueryResult query_audio_peaks(PeakCacheRegistry& registry, const fs::path& path,
                                                const PeaksRequest& request)
{
    if (request.duration == 0)
        return peaks_answer({});

    PeakCacheRegistry::Locked files = registry.lock();
    const PeakCache* cache = find_or_load(*files, path);
    if (cache == nullptr)
        return base::fail(QueryError{QueryError::UnreadableAsset{path, std::string(messages::error_loading) +
                                                                           protocol::path_text(path)}});

    if (request.channel >= cache->channels())
        return base::fail(QueryError{
            QueryError::AssetChannelOutOfRange{path, request.channel, saturating_u32(cache->channels())}});
    const std::uint32_t start = request.start;
    const std::uint32_t end = saturating_u32(std::uint64_t{start} + request.duration);
    if (cache->frames() < end)
        return base::fail(
            QueryError{QueryError::AssetFramesOutOfRange{path, start, end, saturating_u32(cache->frames())}});
    if (request.pixels == 0)
        return peaks_answer({});

    const std::uint32_t pixels = std::min(request.pixels, max_peak_pixels);
    std::vector<PeakRange> peaks;
    if (start == end)
    {
        // Only a start at the last addressable frame gets here, its end saturated onto it.
        peaks.assign(pixels, PeakRange{});
        return peaks_answer(std::move(peaks));
    }
    peaks.resize(pixels);
    PeakRange* out = peaks.data();
    // Written through a pointer: appending would reread the vector's ends after every column it writes.
    cache->peaks_in_runs(request.channel, start, end, pixels,
                         [&out](std::span<const std::pair<float, float>> run)
                         {
                             PeakRange* to = out;
                             for (const auto& [minimum, maximum] : run)
                                 *to++ = PeakRange{minimum, maximum};
                             out = to;
                         });
    if (request.normalize)
        normalize(peaks);
    return peaks_answer(std::move(peaks));
}

} // namespace backend::peaks
