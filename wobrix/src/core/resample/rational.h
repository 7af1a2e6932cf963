#pragma once
// Rational sample-rate conversion by a polyphase windowed-sinc (Kaiser) filter. The design is computed once
// per pair of rates; the resampler then owns its coefficient table, is immutable and is shared read-only
// between the threads that stream at that source rate.

#include "base/src/result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace wobrix::core::resample
{

enum class ResamplerDesignError
{
    no_zero_crossings,
    invalid_stopband,
    invalid_rolloff,
    invalid_max_step,
    no_phases,
    too_large,
};

// The member's name as printed ("NoZeroCrossings", ...).
std::string_view to_string(ResamplerDesignError error) noexcept;

struct DesignParameters
{
    std::uint64_t zero_crossings = 0;
    double stopband_db = 0.0;
    double rolloff = 0.0;
};

// What every conversion of the system is designed with.
inline constexpr DesignParameters system_design_parameters{32, 100.0, 0.95};
inline constexpr std::size_t coefficient_size = sizeof(float);

// Beyond the design rules' own overflow limits, a table of more coefficients than this is refused as too
// large: a crafted file may declare a rate near the 32-bit limit whose table would need terabytes. 2^24
// coefficients (64 MiB) holds every pair of rates up to 246 kHz however odd, with room to spare.
inline constexpr std::uint64_t max_table_length = std::uint64_t{1} << 24;

// The figures of one conversion, computed without allocating anything.
struct ResamplerDesign
{
    std::uint32_t source_rate = 0;
    std::uint32_t target_rate = 0;
    std::uint64_t phases = 1;
    std::uint64_t integer_step = 1;
    std::uint64_t fractional_step = 0;
    std::uint64_t half_width = 0;
    std::uint64_t taps_per_phase = 1;
    std::uint64_t table_length = 1;
    double cutoff = 1.0;
    double zero_crossings = 0.0;
    double beta = 0.0;
    double i0_beta = 1.0;

    bool is_identity() const noexcept { return half_width == 0; }
};

// A source frame (relative to a stream's frame 0) and the phase of the output instant after it.
struct SourcePosition
{
    std::int64_t frame = 0;
    std::uint64_t phase = 0;

    friend bool operator==(const SourcePosition&, const SourcePosition&) = default;
};

class RationalResampler
{
public:
    // Designs the conversion from `source_rate` to `target_rate`; allocates nothing, so an oversized table
    // is refused before any memory is taken.
    [[nodiscard]] static base::Result<ResamplerDesign, ResamplerDesignError>
    design(std::uint32_t source_rate, std::uint32_t target_rate, DesignParameters parameters,
           std::size_t coefficient_bytes);

    // Fills the coefficient table of a design returned by `design`.
    explicit RationalResampler(const ResamplerDesign& design);

    std::uint32_t source_rate() const noexcept { return design_.source_rate; }
    std::uint32_t target_rate() const noexcept { return design_.target_rate; }
    std::uint64_t phases() const noexcept { return design_.phases; }
    std::uint64_t integer_step() const noexcept { return design_.integer_step; }
    std::uint64_t fractional_step() const noexcept { return design_.fractional_step; }
    // Source frames per `phases` output frames: the reduced source rate.
    std::uint64_t step_numerator() const noexcept
    {
        return design_.integer_step * design_.phases + design_.fractional_step;
    }
    std::uint64_t half_width() const noexcept { return design_.half_width; }
    std::uint64_t taps_per_phase() const noexcept { return design_.taps_per_phase; }
    bool is_identity() const noexcept { return design_.is_identity(); }
    const ResamplerDesign& figures() const noexcept { return design_; }
    std::span<const float> coefficients() const noexcept { return table_; }
    // The taps of phase `phase`; phases past the last use the last row.
    std::span<const float> row(std::uint64_t phase) const noexcept;

    // The source position of output frame `output_frame`, or nothing when its source frame does not fit a
    // signed 64-bit value.
    std::optional<SourcePosition> seek_helper(std::uint64_t output_frame) const noexcept;

    // Moves `position` on by `frames` output frames; false (position unchanged) when the source frame would
    // leave the signed 64-bit range.
    [[nodiscard]] bool advance(SourcePosition& position, std::uint64_t frames) const noexcept;

    // Computes `out.size()` consecutive output frames of one channel, the first at `from`, from `samples`,
    // which hold source frames [first, first + samples.size()); frames outside read as 0. The caller has
    // checked that the last frame's source position fits.
    void render(std::span<const float> samples, std::int64_t first, SourcePosition from,
                std::span<float> out) const noexcept
    {
        const std::span<const float> in[1] = {samples};
        const std::span<float> to[1] = {out};
        render(in, first, from, to);
    }
    // The same for several channels at once, which share the position arithmetic and coefficient loads: every
    // span of `channels` holds the same frames, and every span of `outs` has the same length.
    void render(std::span<const std::span<const float>> channels, std::int64_t first, SourcePosition from,
                std::span<const std::span<float>> outs) const noexcept;

    // Output frames computed side by side; a detail of `render`, public for its helpers.
    static constexpr std::size_t frames_per_group = 4;

private:
    // Output frames from `at`, at most `limit`, whose spans lie wholly inside samples [first, first + size).
    std::size_t frames_inside(SourcePosition at, std::int64_t first, __int128 size,
                              std::size_t limit) const noexcept;
    void render_inside(std::span<const std::span<const float>> channels,
                       std::span<const std::span<float>> outs, std::size_t k, SourcePosition at,
                       std::int64_t first, std::size_t groups) const noexcept;
    // Moves on by one output frame; the caller knows the new frame fits.
    void step(SourcePosition& position) const noexcept;
    // Frames of a group one at a time: at the edges of the samples, for the identity, or a short group.
    void render_each(std::span<const std::span<const float>> channels, std::span<const std::span<float>> outs,
                     std::size_t k, std::size_t group, const float* const* rows,
                     const __int128* lo) const noexcept;
    void render_group(std::span<const std::span<const float>> channels,
                      std::span<const std::span<float>> outs, std::size_t k, const float* const* rows,
                      const __int128* lo) const noexcept;

    ResamplerDesign design_;
    std::vector<float> table_;
};

// Makes `render` use its four-lane kernels even where eight-lane ones exist (true), or the fastest again
// (false), so that tests can check that both give the same bits. Only while no render runs.
void use_portable_kernels_for_testing(bool portable) noexcept;

} // namespace wobrix::core::resample
