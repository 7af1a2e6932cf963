#pragma once
// Waveform overviews of audio files: per channel a pyramid of minimum and maximum values over blocks of
// frames, and the columns the front end draws at any zoom. Built and queried on the back end's threads, never
// the audio thread; a cache is immutable once built and owns its levels.

#include "wobrix/src/core/huge_pages.h"
#include "wobrix/src/io/format/error.h"

#include "base/src/result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace wobrix::analysis::peak
{

// A level's values: a long file's pyramid runs to a hundred megabytes, written once as it is decoded, so it
// lives on huge pages rather than paying a fault per 4 KiB page.
using PeakValues = std::vector<float, core::HugePageAllocator<float>>;

// One resolution of one channel: the minimum and maximum of every block of block_size frames (the last block
// may be shorter). A block of only not-a-number samples keeps +infinity and -infinity.
struct PeakLevel
{
    PeakValues minimums;
    PeakValues maximums;
    std::uint64_t block_size = 0;

    // A block size of 0 stops the program.
    static PeakLevel from_samples(std::span<const float> samples, std::uint64_t block_size);
};

struct PeakCacheError
{
    // The stream's header declares no total frame count.
    struct NoDeclaredLength
    {
        friend bool operator==(const NoDeclaredLength&, const NoDeclaredLength&) = default;
    };
    // Reading decoded frames failed.
    struct ReadFailure
    {
        base::Error error;
        friend bool operator==(const ReadFailure&, const ReadFailure&) = default;
    };
    // The stream ran out before its declared total.
    struct EndedEarly
    {
        friend bool operator==(const EndedEarly&, const EndedEarly&) = default;
    };
    using Reason = std::variant<io::format::DecoderError, NoDeclaredLength, ReadFailure, EndedEarly>;

    std::string path;
    Reason reason;

    friend bool operator==(const PeakCacheError&, const PeakCacheError&) = default;
};

class PeakCache
{
public:
    // Decodes the file once and keeps its pyramid; the decoded samples are not kept. Back-end thread.
    static base::Result<PeakCache, PeakCacheError> from_file(const std::string& path);

    // The minimum and maximum of each of `columns` columns over frames [start, end) of one channel, from the
    // coarsest level with enough detail. The caller checks the channel and that end <= frames().
    std::vector<std::pair<float, float>> peaks(std::size_t channel, std::uint64_t start, std::uint64_t end,
                                               std::size_t columns) const;
    // The same columns, handed to `take` in order a run at a time (a span of minimum and maximum pairs), for
    // a caller that keeps them in a form of its own: no copy of the whole answer is made on the way.
    template <class Take>
    void peaks_in_runs(std::size_t channel, std::uint64_t start, std::uint64_t end, std::size_t columns,
                       Take&& take) const
    {
        walk_columns(channel, start, end, columns, &take,
                     [](void* context, std::span<const std::pair<float, float>> run)
                     { (*static_cast<std::remove_reference_t<Take>*>(context))(run); });
    }

    // Kept for the owner to tell whether the file changed since; absent when the file system did not say.
    std::optional<std::uint64_t> file_length() const noexcept { return file_length_; }
    std::optional<std::filesystem::file_time_type> last_write_time() const noexcept
    {
        return last_write_time_;
    }
    std::uint64_t frames() const noexcept { return frames_; }
    std::size_t channels() const noexcept { return levels_.size(); }
    // Finest (block 8) first, block sizes doubling. The caller keeps channel below channels().
    const std::vector<PeakLevel>& levels(std::size_t channel) const { return levels_[channel]; }

private:
    PeakCache() = default;

    using TakeRun = void (*)(void* context, std::span<const std::pair<float, float>> run);
    void walk_columns(std::size_t channel, std::uint64_t start, std::uint64_t end, std::size_t columns,
                      void* context, TakeRun take) const;

    std::optional<std::uint64_t> file_length_;
    std::optional<std::filesystem::file_time_type> last_write_time_;
    std::vector<std::vector<PeakLevel>> levels_;
    std::uint64_t frames_ = 0;
};

// The file-extension hint of a path: the text after the last "." of its final component in ASCII lower case;
// none without a ".", with a leading ".", for "..", or when the text is not valid UTF-8.
std::optional<std::string> extension_hint(const std::string& path);

} // namespace wobrix::analysis::peak
