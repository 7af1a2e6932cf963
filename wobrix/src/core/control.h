#pragma once
// The value of one parameter over a block: one value per frame or one constant. A view: the samples belong
// to the caller (the processor's input port) and must outlive it. Audio thread.

#include <cstddef>
#include <span>

namespace wobrix::core
{

class Control
{
public:
    static Control constant(float value) noexcept { return Control(value); }
    static Control per_frame(std::span<const float> values) noexcept { return Control(values); }

    bool is_constant() const noexcept { return constant_; }
    // Empty for a constant.
    std::span<const float> values() const noexcept { return values_; }

    // Audio thread. The value at `frame`; a per-frame control stops the program for a frame beyond its values
    // (callers pass frames of the current block).
    float value_at(std::size_t frame) const noexcept
    {
        if (constant_)
            return value_;
        if (frame >= values_.size()) [[unlikely]]
            stop_beyond(frame);
        return values_[frame];
    }

private:
    [[noreturn]] void stop_beyond(std::size_t frame) const noexcept;

    explicit Control(float value) noexcept : constant_(true), value_(value) {}
    explicit Control(std::span<const float> values) noexcept : values_(values) {}

    bool constant_ = false;
    float value_ = 0.0f;
    std::span<const float> values_;
};

} // namespace wobrix::core
