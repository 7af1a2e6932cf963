// Design, coefficient table and per-frame arithmetic of the rational resampler. Built on whichever thread
// loads a build's contents; read-only afterwards, from stream workers and loading threads alike.

#include "wobrix/src/core/resample/rational.h"

#include "base/src/stop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <numeric>

namespace wobrix::core::resample
{
namespace
{

using Wide = unsigned __int128;
using SignedWide = __int128;

constexpr std::int64_t max_i64 = std::numeric_limits<std::int64_t>::max();

double kaiser_beta(double attenuation)
{
    if (attenuation > 50.0)
        return 0.1102 * (attenuation - 8.7);
    if (attenuation >= 21.0)
        return 0.5842 * std::pow(attenuation - 21.0, 0.4) + 0.07886 * (attenuation - 21.0);
    return 0.0;
}

// Modified Bessel function of order 0, Abramowitz and Stegun 9.8.1 and 9.8.2. The design figures and the
// table are defined by this approximation, not by the exact function.
double bessel_i0(double x)
{
    const double ax = std::fabs(x);
    if (ax < 3.75)
    {
        const double t = x / 3.75;
        const double t2 = t * t;
        return 1.0 + t2 * (3.5156229 +
                           t2 * (3.0899424 +
                                 t2 * (1.2067492 + t2 * (0.2659732 + t2 * (0.0360768 + t2 * 0.0045813)))));
    }
    const double t = 3.75 / ax;
    const double poly =
        0.39894228 +
        t * (0.01328592 +
             t * (0.00225319 +
                  t * (-0.00157565 +
                       t * (0.00916281 +
                            t * (-0.02057706 + t * (0.02635537 + t * (-0.01647633 + t * 0.00392377)))))));
    return poly * std::exp(ax) / std::sqrt(ax);
}

double coefficient(const ResamplerDesign& d, std::uint64_t phase, std::uint64_t tap)
{
    const double x = static_cast<double>(phase) / static_cast<double>(d.phases) +
                     static_cast<double>(d.half_width - 1) - static_cast<double>(tap);
    const double t = d.cutoff * x;
    const double u = t / d.zero_crossings;
    if (std::fabs(u) >= 1.0)
        return 0.0;
    const double pi_t = std::numbers::pi * t;
    const double s = t == 0.0 ? 1.0 : std::sin(pi_t) / pi_t;
    return d.cutoff * s * bessel_i0(d.beta * std::sqrt(1.0 - u * u)) / d.i0_beta;
}

using Lanes = float __attribute__((vector_size(16)));

Lanes load_lanes(const float* p) noexcept
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Sums one output frame whose whole span is present: eight taps at a time in two four-lane partial sums,
// which are then added, then the rest tap by tap. Every path of `render` sums a frame in this order.
template <std::size_t Frames>
void dot_inside(const float* const* c, const float* const* x, std::size_t taps, float* y) noexcept
{
    // Several frames at once only to keep more independent additions in flight; each frame's own order of
    // additions is the single-frame one, so the results are the same bits.
    Lanes acc0[Frames] = {};
    Lanes acc1[Frames] = {};
    std::size_t j = 0;
    for (; j + 8 <= taps; j += 8)
    {
#pragma GCC unroll 4
        for (std::size_t f = 0; f < Frames; ++f)
        {
            acc0[f] += load_lanes(c[f] + j) * load_lanes(x[f] + j);
            acc1[f] += load_lanes(c[f] + j + 4) * load_lanes(x[f] + j + 4);
        }
    }
    const bool quad = j + 4 <= taps;
#pragma GCC unroll 4
    for (std::size_t f = 0; f < Frames; ++f)
    {
        if (quad)
            acc0[f] += load_lanes(c[f] + j) * load_lanes(x[f] + j);
        const Lanes acc = acc0[f] + acc1[f];
        float sum = (acc[0] + acc[1]) + (acc[2] + acc[3]);
        for (std::size_t t = quad ? j + 4 : j; t < taps; ++t)
            sum += c[f][t] * x[f][t];
        y[f] = sum;
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define WOBRIX_RESAMPLE_AVX 1

using Lanes8 = float __attribute__((vector_size(32)));

// The same sums with both four-lane partial sums in one eight-lane register: lanes 0-3 are the first partial
// sum and lanes 4-7 the second, added in the same order, so the bits match the four-lane version.
template <std::size_t Frames, std::size_t Channels>
__attribute__((target("avx"))) void dot_inside_avx(const float* const* c, const float* const (*x)[Frames],
                                                   std::size_t taps, float* const* y) noexcept
{
    // Channels share each coefficient load; every (channel, frame) sum keeps its own accumulator.
    Lanes8 acc[Channels][Frames] = {};
    std::size_t j = 0;
    for (; j + 8 <= taps; j += 8)
    {
#pragma GCC unroll 4
        for (std::size_t f = 0; f < Frames; ++f)
        {
            Lanes8 cv;
            std::memcpy(&cv, c[f] + j, sizeof cv);
#pragma GCC unroll 2
            for (std::size_t ch = 0; ch < Channels; ++ch)
            {
                Lanes8 xv;
                std::memcpy(&xv, x[ch][f] + j, sizeof xv);
                acc[ch][f] += cv * xv;
            }
        }
    }
    const bool quad = j + 4 <= taps;
#pragma GCC unroll 2
    for (std::size_t ch = 0; ch < Channels; ++ch)
    {
        Lanes sum4[Frames];
#pragma GCC unroll 4
        for (std::size_t f = 0; f < Frames; ++f)
        {
            Lanes acc0 = __builtin_shufflevector(acc[ch][f], acc[ch][f], 0, 1, 2, 3);
            const Lanes acc1 = __builtin_shufflevector(acc[ch][f], acc[ch][f], 4, 5, 6, 7);
            if (quad)
                acc0 += load_lanes(c[f] + j) * load_lanes(x[ch][f] + j);
            sum4[f] = acc0 + acc1;
        }
        float sums[Frames];
        if constexpr (Frames == 4)
        {
            // Two rounds of pairwise sums give (s0 + s1) + (s2 + s3) of all four frames in one register.
            const Lanes ab = __builtin_shufflevector(sum4[0], sum4[1], 0, 2, 4, 6) +
                             __builtin_shufflevector(sum4[0], sum4[1], 1, 3, 5, 7);
            const Lanes cd = __builtin_shufflevector(sum4[2], sum4[3], 0, 2, 4, 6) +
                             __builtin_shufflevector(sum4[2], sum4[3], 1, 3, 5, 7);
            const Lanes all =
                __builtin_shufflevector(ab, cd, 0, 2, 4, 6) + __builtin_shufflevector(ab, cd, 1, 3, 5, 7);
            std::memcpy(sums, &all, sizeof all);
        }
        else
        {
            for (std::size_t f = 0; f < Frames; ++f)
                sums[f] = (sum4[f][0] + sum4[f][1]) + (sum4[f][2] + sum4[f][3]);
        }
        for (std::size_t f = 0; f < Frames; ++f)
        {
            float sum = sums[f];
            for (std::size_t t = quad ? j + 4 : j; t < taps; ++t)
                sum += c[f][t] * x[ch][f][t];
            y[ch][f] = sum;
        }
    }
}

// What a run of frames needs of the design.
struct RunPlan
{
    const float* table;
    std::size_t taps;
    std::uint64_t phases;
    std::uint64_t integer_step;
    std::uint64_t fractional_step;
};

// Renders `groups` groups of four frames whose spans all lie inside the samples, keeping the position in
// plain 64-bit steps: `lo` is the offset of the first frame's first tap into every channel's samples.
template <std::size_t Channels>
__attribute__((target("avx"))) void render_inside_avx(const RunPlan& plan, std::int64_t lo,
                                                      std::uint64_t phase, std::size_t groups,
                                                      const float* const* xs, float* const* ys) noexcept
{
    constexpr std::size_t n = 4;
    for (std::size_t g = 0; g < groups; ++g)
    {
        const float* rows[n];
        const float* x[Channels][n];
        for (std::size_t f = 0; f < n; ++f)
        {
            rows[f] = plan.table + std::min(phase, plan.phases - 1) * plan.taps;
            for (std::size_t ch = 0; ch < Channels; ++ch)
                x[ch][f] = xs[ch] + lo;
            lo += static_cast<std::int64_t>(plan.integer_step);
            phase += plan.fractional_step;
            if (phase >= plan.phases)
            {
                phase -= plan.phases;
                lo += 1;
            }
        }
        float* y[Channels];
        for (std::size_t ch = 0; ch < Channels; ++ch)
            y[ch] = ys[ch] + n * g;
        dot_inside_avx<n, Channels>(rows, x, plan.taps, y);
    }
}

// Asked once at start-up; only tests change it afterwards.
bool has_avx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
#endif

// Frames of one or two channels whose spans are all present; the channels' sums are independent.
template <std::size_t Frames, std::size_t Channels>
void dot_inside_any(const float* const* c, const float* const (*x)[Frames], std::size_t taps,
                    float* const* y) noexcept
{
#ifdef WOBRIX_RESAMPLE_AVX
    if (has_avx)
        return dot_inside_avx<Frames, Channels>(c, x, taps, y);
#endif
    for (std::size_t ch = 0; ch < Channels; ++ch)
        dot_inside<Frames>(c, x[ch], taps, y[ch]);
}

// Sums one output frame tap by tap, frames outside [0, size) reading as 0.
float dot_partial(const float* c, const float* samples, __int128 lo, __int128 size, std::size_t taps) noexcept
{
    float sum = 0.0f;
    for (std::size_t j = 0; j < taps; ++j)
    {
        const __int128 i = lo + static_cast<__int128>(j);
        sum += c[j] * (i >= 0 && i < size ? samples[static_cast<std::size_t>(i)] : 0.0f);
    }
    return sum;
}

} // namespace

void use_portable_kernels_for_testing(bool portable) noexcept
{
#ifdef WOBRIX_RESAMPLE_AVX
    has_avx = !portable && __builtin_cpu_supports("avx");
#else
    (void)portable;
#endif
}

std::string_view to_string(ResamplerDesignError error) noexcept
{
    switch (error)
    {
    case ResamplerDesignError::no_zero_crossings:
        return "NoZeroCrossings";
    case ResamplerDesignError::invalid_stopband:
        return "InvalidStopband";
    case ResamplerDesignError::invalid_rolloff:
        return "InvalidRolloff";
    case ResamplerDesignError::invalid_max_step:
        return "InvalidMaxStep";
    case ResamplerDesignError::no_phases:
        return "NoPhases";
    case ResamplerDesignError::too_large:
        return "TooLarge";
    }
    return "ResamplerDesignError";
}

base::Result<ResamplerDesign, ResamplerDesignError> RationalResampler::design(std::uint32_t source_rate,
                                                                              std::uint32_t target_rate,
                                                                              DesignParameters parameters,
                                                                              std::size_t coefficient_bytes)
{
    using E = ResamplerDesignError;
    if (parameters.zero_crossings == 0)
        return base::fail(E::no_zero_crossings);
    // Written so that NaN fails too; -0.0 >= 0.0 holds, so -0 counts as 0.
    if (!(std::isfinite(parameters.stopband_db) && parameters.stopband_db >= 0.0))
        return base::fail(E::invalid_stopband);
    if (!(parameters.rolloff > 0.0 && parameters.rolloff <= 1.0))
        return base::fail(E::invalid_rolloff);
    // A rate of 0 (a crafted file can declare one) leaves no phase to step through and would divide by 0.
    if (source_rate == 0 || target_rate == 0)
        return base::fail(E::no_phases);

    ResamplerDesign d;
    d.source_rate = source_rate;
    d.target_rate = target_rate;
    const std::uint64_t g = std::gcd(std::uint64_t{source_rate}, std::uint64_t{target_rate});
    const std::uint64_t a = source_rate / g;
    const std::uint64_t phases = target_rate / g;
    if (a == phases)
        return d;

    d.phases = phases;
    d.zero_crossings = static_cast<double>(parameters.zero_crossings);
    d.cutoff = parameters.rolloff * std::min(1.0, static_cast<double>(phases) / static_cast<double>(a));
    // Compared as a double before conversion: a tiny cutoff gives a huge or infinite quotient.
    const double half_width = std::ceil(d.zero_crossings / d.cutoff);
    if (!(half_width <= 0x1p61))
        return base::fail(E::too_large);
    d.half_width = static_cast<std::uint64_t>(half_width);
    d.taps_per_phase = 2 * d.half_width;
    d.beta = kaiser_beta(parameters.stopband_db);
    d.i0_beta = bessel_i0(d.beta);

    std::uint64_t length = 0;
    std::uint64_t bytes = 0;
    if (__builtin_mul_overflow(phases, d.taps_per_phase, &length) ||
        __builtin_mul_overflow(length, std::uint64_t{coefficient_bytes}, &bytes) ||
        bytes > static_cast<std::uint64_t>(max_i64) || length > max_table_length)
        return base::fail(E::too_large);
    d.table_length = length;
    d.integer_step = a / phases;
    d.fractional_step = a % phases;
    return d;
}

RationalResampler::RationalResampler(const ResamplerDesign& design) : design_(design)
{
    base::check(design_.table_length == design_.phases * design_.taps_per_phase &&
                    design_.table_length <= max_table_length,
                "wobrix::core::resample: a resampler is built from a design that fits");
    if (design_.is_identity())
    {
        table_.assign(1, 1.0f);
        return;
    }
    table_.resize(design_.table_length);
    float* out = table_.data();
    for (std::uint64_t p = 0; p < design_.phases; ++p)
        for (std::uint64_t j = 0; j < design_.taps_per_phase; ++j)
            *out++ = static_cast<float>(coefficient(design_, p, j));
}

std::span<const float> RationalResampler::row(std::uint64_t phase) const noexcept
{
    const std::uint64_t p = std::min(phase, design_.phases - 1);
    return std::span<const float>(table_).subspan(p * design_.taps_per_phase, design_.taps_per_phase);
}

std::optional<SourcePosition> RationalResampler::seek_helper(std::uint64_t output_frame) const noexcept
{
    const Wide product = Wide{output_frame} * step_numerator();
    const Wide q = product / design_.phases;
    if (q > static_cast<Wide>(max_i64))
        return std::nullopt;
    return SourcePosition{static_cast<std::int64_t>(q),
                          static_cast<std::uint64_t>(product - q * design_.phases)};
}

bool RationalResampler::advance(SourcePosition& position, std::uint64_t frames) const noexcept
{
    const Wide total = Wide{position.phase} + Wide{frames} * step_numerator();
    const SignedWide frame = SignedWide{position.frame} + static_cast<SignedWide>(total / design_.phases);
    if (frame > max_i64)
        return false;
    position.frame = static_cast<std::int64_t>(frame);
    position.phase = static_cast<std::uint64_t>(total % design_.phases);
    return true;
}

void RationalResampler::render(std::span<const std::span<const float>> channels, std::int64_t first,
                               SourcePosition from, std::span<const std::span<float>> outs) const noexcept
{
    base::check(channels.size() == outs.size(),
                "wobrix::core::resample: every channel rendered has an output");
    if (channels.empty())
        return;
    const std::size_t frames = outs[0].size();
    const SignedWide size = static_cast<SignedWide>(channels[0].size());
    const std::size_t taps = design_.taps_per_phase;
    // The first tap multiplies source frame n - (B - 1); for the identity (B = 0) it is frame n itself.
    const SignedWide shift = design_.is_identity() ? 0 : static_cast<SignedWide>(design_.half_width) - 1;
    SourcePosition at = from;
    for (std::size_t k = 0; k < frames;)
    {
#ifdef WOBRIX_RESAMPLE_AVX
        // The long stretch of frames whose spans lie wholly inside goes through one tight loop.
        if (has_avx && !design_.is_identity())
        {
            const std::size_t groups = frames_inside(at, first, size, frames - k) / frames_per_group;
            if (groups > 0)
            {
                render_inside(channels, outs, k, at, first, groups);
                k += groups * frames_per_group;
                if (k < frames)
                    base::check(advance(at, groups * frames_per_group),
                                "wobrix::core::resample: the caller checked that the rendered positions fit");
                continue;
            }
        }
#endif
        const std::size_t group = std::min(frames_per_group, frames - k);
        const float* rows[frames_per_group];
        SignedWide lo[frames_per_group];
        for (std::size_t g = 0; g < group; ++g)
        {
            if (g > 0)
                step(at);
            rows[g] = row(at.phase).data();
            lo[g] = SignedWide{at.frame} - shift - first;
        }
        // Source frames only grow, so the group lies inside when its first and last spans do.
        const bool inside = lo[0] >= 0 && lo[group - 1] + static_cast<SignedWide>(taps) <= size;
        if (inside && group == frames_per_group && !design_.is_identity())
            render_group(channels, outs, k, rows, lo);
        else
            render_each(channels, outs, k, group, rows, lo);
        k += group;
        // The position after the last frame need not fit, so it is never computed.
        if (k < frames)
            step(at);
    }
}

std::size_t RationalResampler::frames_inside(SourcePosition at, std::int64_t first, __int128 size,
                                             std::size_t limit) const noexcept
{
    const SignedWide lo = SignedWide{at.frame} - (static_cast<SignedWide>(design_.half_width) - 1) - first;
    const SignedWide room = size - static_cast<SignedWide>(design_.taps_per_phase) - lo;
    if (lo < 0 || room < 0)
        return 0;
    // Frame i from here starts (phase + i·a) div phases frames later, and stays inside while that is at most
    // `room`, that is while phase + i·a < (room + 1) · phases.
    const Wide bound = static_cast<Wide>(room + 1) * design_.phases - at.phase;
    const Wide a = step_numerator();
    return static_cast<std::size_t>(std::min<Wide>((bound + a - 1) / a, limit));
}

void RationalResampler::render_inside(std::span<const std::span<const float>> channels,
                                      std::span<const std::span<float>> outs, std::size_t k,
                                      SourcePosition at, std::int64_t first,
                                      std::size_t groups) const noexcept
{
#ifdef WOBRIX_RESAMPLE_AVX
    const RunPlan plan{table_.data(), design_.taps_per_phase, design_.phases, design_.integer_step,
                       design_.fractional_step};
    // Fits: the first frame's span lies inside the samples.
    const auto lo = static_cast<std::int64_t>(SignedWide{at.frame} -
                                              (static_cast<SignedWide>(design_.half_width) - 1) - first);
    std::size_t c = 0;
    for (; c + 2 <= channels.size(); c += 2)
    {
        const float* xs[2] = {channels[c].data(), channels[c + 1].data()};
        float* ys[2] = {outs[c].data() + k, outs[c + 1].data() + k};
        render_inside_avx<2>(plan, lo, at.phase, groups, xs, ys);
    }
    for (; c < channels.size(); ++c)
    {
        const float* xs[1] = {channels[c].data()};
        float* ys[1] = {outs[c].data() + k};
        render_inside_avx<1>(plan, lo, at.phase, groups, xs, ys);
    }
#else
    (void)channels, (void)outs, (void)k, (void)at, (void)first, (void)groups;
#endif
}

void RationalResampler::step(SourcePosition& position) const noexcept
{
    position.frame += static_cast<std::int64_t>(design_.integer_step);
    position.phase += design_.fractional_step;
    if (position.phase >= design_.phases)
    {
        position.phase -= design_.phases;
        position.frame += 1;
    }
}

void RationalResampler::render_each(std::span<const std::span<const float>> channels,
                                    std::span<const std::span<float>> outs, std::size_t k, std::size_t group,
                                    const float* const* rows, const __int128* lo) const noexcept
{
    const SignedWide size = static_cast<SignedWide>(channels[0].size());
    const std::size_t taps = design_.taps_per_phase;
    for (std::size_t c = 0; c < channels.size(); ++c)
        for (std::size_t g = 0; g < group; ++g)
        {
            const bool whole = lo[g] >= 0 && lo[g] + static_cast<SignedWide>(taps) <= size;
            const float* x = whole ? channels[c].data() + static_cast<std::size_t>(lo[g]) : nullptr;
            float* y = &outs[c][k + g];
            if (!whole)
                *y = dot_partial(rows[g], channels[c].data(), lo[g], size, taps);
            else if (design_.is_identity())
                *y = *x;
            else
            {
                const float* const xs[1][1] = {{x}};
                dot_inside_any<1, 1>(&rows[g], xs, taps, &y);
            }
        }
}

void RationalResampler::render_group(std::span<const std::span<const float>> channels,
                                     std::span<const std::span<float>> outs, std::size_t k,
                                     const float* const* rows, const __int128* lo) const noexcept
{
    constexpr std::size_t n = frames_per_group;
    const std::size_t taps = design_.taps_per_phase;
    std::size_t c = 0;
    for (; c + 2 <= channels.size(); c += 2)
    {
        const float* xs[2][n];
        float* ys[2];
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            for (std::size_t g = 0; g < n; ++g)
                xs[ch][g] = channels[c + ch].data() + static_cast<std::size_t>(lo[g]);
            ys[ch] = outs[c + ch].data() + k;
        }
        dot_inside_any<n, 2>(rows, xs, taps, ys);
    }
    for (; c < channels.size(); ++c)
    {
        const float* xs[1][n];
        for (std::size_t g = 0; g < n; ++g)
            xs[0][g] = channels[c].data() + static_cast<std::size_t>(lo[g]);
        float* ys[1] = {outs[c].data() + k};
        dot_inside_any<n, 1>(rows, xs, taps, ys);
    }
}

} // namespace wobrix::core::resample
