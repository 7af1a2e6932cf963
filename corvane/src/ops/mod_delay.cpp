// Modulated-delay channels: construction with its errors, the LFO value and reset.

#include "corvane/src/ops/mod_delay.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace corvane::ops
{

// Builds modulated-delay channels and advances their sine LFO. Construction checks the maximum
// delay before sizing the line and hands a failure back as a Result; make_mod_delay_channels
// builds its pair through that path and turns a failure into a fatal stop carrying the error's
// printed name. Resetting a channel clears its line and LFO together, so neither carries on from
// the old signal.
std::string_view name(ModDelayError error) noexcept
{
    switch (error)
    {
    case ModDelayError::not_finite:
        return "NotFinite";
    case ModDelayError::invalid_capacity:
        return "InvalidCapacity";
    case ModDelayError::max_delay_too_large:
        return "MaxDelayTooLarge";
    case ModDelayError::negative_depth:
        return "NegativeDepth";
    case ModDelayError::below_minimum_delay:
        return "BelowMinimumDelay";
    case ModDelayError::capacity_exceeded:
        return "CapacityExceeded";
    }
    return "CapacityExceeded";
}

ModDelayChannel::ModDelayChannel(std::size_t len, float max_delay, double phase_offset, float rate)
    : line(len), max_delay(max_delay), phase_offset(phase_offset), rate(rate)
{
}

base::Result<ModDelayChannel, ModDelayError> ModDelayChannel::make(float max_delay, double phase_offset,
                                                                   float rate)
{
    if (!std::isfinite(max_delay))
        return base::fail(ModDelayError::not_finite);
    if (!(max_delay >= 2.0f))
        return base::fail(ModDelayError::invalid_capacity);
    // The largest line a vector of floats can hold, less the two samples beyond the delay.
    double whole = std::ceil(static_cast<double>(max_delay));
    double largest = static_cast<double>(std::vector<float>().max_size() - 2);
    // Compared as doubles before the cast below, because a finite float can exceed the range of
    // size_t and converting such a value is undefined.
    if (whole > largest)
        return base::fail(ModDelayError::max_delay_too_large);
    // A max_delay of 2.5 rounds up to 3 and gives a line of 5 samples.
    return ModDelayChannel(static_cast<std::size_t>(whole) + 2, max_delay, phase_offset, rate);
}

float ModDelayChannel::step_lfo(double increment, double position) noexcept
{
    double phase = lfo.step(increment, position);
    // The offset is in cycles, so it is added before scaling to radians: at phase 0, offset 0
    // gives 0 and offset 0.25 gives 1. The sum needs no wrapping because sine is periodic.
    return static_cast<float>(std::sin(2.0 * std::numbers::pi * (phase + phase_offset)));
}

void ModDelayChannel::reset() noexcept
{
    line.clear();
    lfo.reset();
}

std::array<ModDelayChannel, 2> make_mod_delay_channels(float max_delay, float rate,
                                                       const char* failure_format)
{
    auto channel = [&](double offset)
    {
        base::Result<ModDelayChannel, ModDelayError> made = ModDelayChannel::make(max_delay, offset, rate);
        if (!made)
        {
            std::string_view error = name(made.error());
            // The format must consume an int length and then a char pointer, as %.*s does, since a
            // string_view does not promise a terminating null.
            base::fatal_stopf(failure_format, static_cast<int>(error.size()), error.data());
        }
        return std::move(made).value();
    };
    return {channel(0.0), channel(0.25)};
}

} // namespace corvane::ops
