#pragma once
// Delay line with four-point cubic interpolated reads. Made (and its buffer allocated) on the control side;
// read and written on the audio thread by the processor that owns it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wobrix::core
{

class DelayLine
{
public:
    // A silent line of `len` samples; len 0 stops the program ("assertion failed: len > 0").
    explicit DelayLine(std::size_t len);

    // Audio thread. The signal delayed by d + 1 samples, interpolated between the taps around it
    // (Catmull-Rom). Taps not yet written or beyond the line read as 0. Callers wanting a delay of D read at
    // D - 1, clamped to [1, len - 3] so that all four taps exist.
    float read(float d) const noexcept;

    // Audio thread. Stores x and advances the write position.
    void write(float x) noexcept;

    // Audio thread. Silences every sample and rewinds the write position; the buffer stays allocated.
    void clear() noexcept;

    std::size_t len() const noexcept { return buffer_.size(); }

private:
    // The sample written k writes ago for 1 <= k <= len, else 0.
    float tap(std::int64_t k) const noexcept;

    std::vector<float> buffer_;
    std::size_t write_position_ = 0;
};

} // namespace wobrix::core
