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
        return 1.0 +
               t2 * (3.5156229 +
                     t2 * (3.0899424 + t2 * (1.2067492 + t2 * (0.2659732 + t2 * (0.0360768 + t2 * 0.0045813)))));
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

// The whole span is present: eight taps at a time in two four-lane partial sums, then the rest.
float dot_inside(const float* c, const float* x, std::size_t taps) noexcept
{
    Lanes acc0{};
    Lanes acc1{};
    std::size_t j = 0;
    for (; j + 8 <= taps; j += 8)
    {
        acc0 += load_lanes(c + j) * load_lanes(x + j);
        acc1 += load_lanes(c + j + 4) * load_lanes(x + j + 4);
    }
    if (j + 4 <= taps)
    {
        acc0 += load_lanes(c + j) * load_lanes(x + j);
        j += 4;
    }
    const Lanes acc = acc0 + acc1;
    float sum = (acc[0] + acc[1]) + (acc[2] + acc[3]);
    for (; j < taps; ++j)
        sum += c[j] * x[j];
    return sum;
}

} // namespace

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

base::Result<ResamplerDesign, ResamplerDesignError>
RationalResampler::design(std::uint32_t source_rate, std::uint32_t target_rate, DesignParameters parameters,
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
    return SourcePosition{static_cast<std::int64_t>(q), static_cast<std::uint64_t>(product - q * design_.phases)};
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

void RationalResampler::render(std::span<const float> samples, std::int64_t first, SourcePosition from,
                               std::span<float> out) const noexcept
{
    const SignedWide size = static_cast<SignedWide>(samples.size());
    const std::size_t taps = design_.taps_per_phase;
    SourcePosition at = from;
    for (std::size_t k = 0; k < out.size(); ++k)
    {
        float& y = out[k];
        // The first tap multiplies source frame n - (B - 1); for the identity (B = 0) that is frame n.
        const SignedWide lo = SignedWide{at.frame} - static_cast<SignedWide>(design_.half_width) + 1 - first -
                              (design_.is_identity() ? 1 : 0);
        const float* c = row(at.phase).data();
        if (lo >= 0 && lo + static_cast<SignedWide>(taps) <= size)
        {
            y = design_.is_identity() ? samples[static_cast<std::size_t>(lo)]
                                      : dot_inside(c, samples.data() + static_cast<std::size_t>(lo), taps);
        }
        else
        {
            float sum = 0.0f;
            for (std::size_t j = 0; j < taps; ++j)
            {
                const SignedWide i = lo + static_cast<SignedWide>(j);
                sum += c[j] * (i >= 0 && i < size ? samples[static_cast<std::size_t>(i)] : 0.0f);
            }
            y = sum;
        }
        if (k + 1 == out.size())
            break; // the position after the last frame need not fit
        at.frame += static_cast<std::int64_t>(design_.integer_step);
        at.phase += design_.fractional_step;
        if (at.phase >= design_.phases)
        {
            at.phase -= design_.phases;
            at.frame += 1;
        }
    }
}

} // namespace wobrix::core::resample
