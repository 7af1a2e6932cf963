#pragma once
// First-order filter in 64-bit floats, made as a DC blocker (zero at DC, unity gain at Nyquist). A plain
// value the owning processor keeps and steps on the audio thread; it owns its coefficients and one sample of
// history.

namespace wobrix::core::filter::first_order
{

class OnePoleOneZero
{
public:
    // Audio thread. `normalized_cutoff` is cutoff / sample rate and must lie in (0, 0.5), else the program
    // stops ("Normalized cutoff must be in (0, 0.5)"); callers clamp it.
    static OnePoleOneZero dc_blocker(double normalized_cutoff) noexcept;

    // Audio thread.
    double tick(double x) noexcept
    {
        double y = b0_ * x + b1_ * x1_ + a1_ * y1_;
        x1_ = x;
        y1_ = y;
        return y;
    }

private:
    OnePoleOneZero(double b0, double b1, double a1) noexcept : b0_(b0), b1_(b1), a1_(a1) {}

    double b0_;
    double b1_;
    double a1_;
    double x1_ = 0.0;
    double y1_ = 0.0;
};

} // namespace wobrix::core::filter::first_order
