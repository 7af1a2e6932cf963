#pragma once
// One-pole low-pass smoother set by a settling time. A plain value the owning processor keeps and steps on
// the audio thread; it owns only its coefficients and state.

namespace wobrix::core::filter::first_order
{

class OnePole
{
public:
    // Audio thread. After `settling_samples` samples a step has settled to within 10 % (-20 dB). Stops the
    // program unless settling_samples > 0 ("Settling time must be > 0"); callers clamp their times first.
    explicit OnePole(float settling_samples) noexcept;

    // Audio thread.
    float tick(float x) noexcept
    {
        y_ = a_ * y_ + b_ * x;
        return y_;
    }

    float pole() const noexcept { return a_; }

private:
    float b_;
    float a_;
    float y_ = 0.0f;
};

} // namespace wobrix::core::filter::first_order
