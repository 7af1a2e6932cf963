#pragma once
// Second-order state-variable filter in the trapezoidal (zero-delay-feedback) form with four modes. The
// coefficients, with the cache of the parameters they came from, are apart from the integrators, so that one
// coefficient set serves every channel of a multichannel filter. Plain values the owning processor (or synth
// voice) keeps and steps on the audio thread.

#include <bit>
#include <cstdint>

namespace wobrix::core::filter::second_order
{

enum class FilterMode : std::uint8_t
{
    low_pass = 0,
    high_pass = 1,
    band_pass = 2,
    notch = 3,
};

// The coefficients of one filter setting; initially the identity filter (output = input) with an empty
// cache, so the first set_coefficients always computes.
class SvfCoefficients
{
public:
    // Audio thread. `normalized_cutoff` is cutoff / sample rate. Recomputes the coefficients only when mode,
    // cutoff or Q differ bit for bit from the last call, so calling it every sample is cheap. A cutoff
    // outside (0, 0.5) stops the program ("Normalized cutoff must be in (0, 0.5)"); callers clamp it.
    void set_coefficients(FilterMode mode, float normalized_cutoff, float q) noexcept
    {
        // Inline so that the per-sample cache hit costs a compare, not a call. The miss takes a set made out
        // of line member by member rather than handing this object's address to a call (assigned whole, the
        // call's result is written straight into this object): a filter whose address is never taken stays
        // in registers across a caller's sample loop, where an output store might otherwise overwrite any of
        // its floats.
        if (has_cached_ && cached_mode_ == mode &&
            cached_cutoff_bits_ == std::bit_cast<std::uint32_t>(normalized_cutoff) &&
            cached_q_bits_ == std::bit_cast<std::uint32_t>(q))
            return;
        take(computed(mode, normalized_cutoff, q));
    }

    float a1 = 1.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float k = 0.0f;
    float m0 = 1.0f;
    float m1 = 0.0f;
    float m2 = 0.0f;

private:
    static SvfCoefficients computed(FilterMode mode, float normalized_cutoff, float q) noexcept;

    // Member by member from a set of its own, so that the call never writes this object's memory.
    void take(const SvfCoefficients& fresh) noexcept
    {
        a1 = fresh.a1;
        a2 = fresh.a2;
        a3 = fresh.a3;
        k = fresh.k;
        m0 = fresh.m0;
        m1 = fresh.m1;
        m2 = fresh.m2;
        has_cached_ = fresh.has_cached_;
        cached_mode_ = fresh.cached_mode_;
        cached_cutoff_bits_ = fresh.cached_cutoff_bits_;
        cached_q_bits_ = fresh.cached_q_bits_;
    }

    bool has_cached_ = false;
    FilterMode cached_mode_ = FilterMode::low_pass;
    std::uint32_t cached_cutoff_bits_ = 0;
    std::uint32_t cached_q_bits_ = 0;
};

// The two integrators of one channel.
struct SvfIntegrators
{
    float ic1 = 0.0f;
    float ic2 = 0.0f;

    // Audio thread. One sample through the filter the coefficients describe.
    float tick(const SvfCoefficients& c, float x) noexcept
    {
        // Both outputs use the old ic1; the order of these lines matters.
        float d = x - ic2;
        float band = c.a1 * ic1 + c.a2 * d;
        float low = ic2 + c.a2 * ic1 + c.a3 * d;
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;
        return c.m0 * x + c.m1 * band + c.m2 * low;
    }
};

// One channel: its coefficients and its integrators together.
class StateVariableFilter
{
public:
    // Audio thread. As SvfCoefficients::set_coefficients.
    void set_coefficients(FilterMode mode, float normalized_cutoff, float q) noexcept
    {
        coefficients_.set_coefficients(mode, normalized_cutoff, q);
    }

    // Audio thread.
    float tick(float x) noexcept { return integrators_.tick(coefficients_, x); }

private:
    SvfCoefficients coefficients_;
    SvfIntegrators integrators_;
};

} // namespace wobrix::core::filter::second_order
