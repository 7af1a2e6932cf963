#pragma once
// Second-order state-variable filter in the trapezoidal (zero-delay-feedback) form with four modes, and the
// cache of the parameters its coefficients came from. A plain value the owning processor (or synth voice)
// keeps and steps on the audio thread; it owns its coefficients and two integrator states.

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

class StateVariableFilter
{
public:
    // Audio thread. `normalized_cutoff` is cutoff / sample rate. Recomputes the coefficients only when mode,
    // cutoff or Q differ bit for bit from the last call, so calling it every sample is cheap. A cutoff
    // outside (0, 0.5) stops the program ("Normalized cutoff must be in (0, 0.5)"); callers clamp it.
    void set_coefficients(FilterMode mode, float normalized_cutoff, float q) noexcept
    {
        // Inline so that the per-sample cache hit costs a compare, not a call.
        if (has_cached_ && cached_mode_ == mode &&
            cached_cutoff_bits_ == std::bit_cast<std::uint32_t>(normalized_cutoff) &&
            cached_q_bits_ == std::bit_cast<std::uint32_t>(q))
            return;
        compute_coefficients(mode, normalized_cutoff, q);
    }

    // Audio thread.
    float tick(float x) noexcept
    {
        // Both outputs use the old ic1; the order of these lines matters.
        float d = x - ic2_;
        float band = a1_ * ic1_ + a2_ * d;
        float low = ic2_ + a2_ * ic1_ + a3_ * d;
        ic1_ = 2.0f * band - ic1_;
        ic2_ = 2.0f * low - ic2_;
        return m0_ * x + m1_ * band + m2_ * low;
    }

private:
    void compute_coefficients(FilterMode mode, float normalized_cutoff, float q) noexcept;

    float a1_ = 0.0f;
    float a2_ = 0.0f;
    float a3_ = 0.0f;
    float k_ = 0.0f;
    float m0_ = 0.0f;
    float m1_ = 0.0f;
    float m2_ = 0.0f;
    float ic1_ = 0.0f;
    float ic2_ = 0.0f;
    // The cache; no mode yet means the first call always computes.
    bool has_cached_ = false;
    FilterMode cached_mode_ = FilterMode::low_pass;
    std::uint32_t cached_cutoff_bits_ = 0;
    std::uint32_t cached_q_bits_ = 0;
};

} // namespace wobrix::core::filter::second_order
