// Units, quantities and the checks every descriptor passes when it is built.

#include "corvane/src/document/clip/mixer/device/param_descriptor.h"

#include "base/src/stop.h"
#include "corvane/src/document/debug_text.h"
#include "tarnel/src/data_type/float_text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace corvane::document::clip::mixer::device
{

namespace
{

// Brings parameter values into range, converts them to the numbers the compiled program uses, and
// checks each descriptor while it is being constructed. A conversion starts at the descriptor,
// which replaces a NaN by the default, and goes on to the quantity, which clamps and then applies
// logarithm, factor and offset. The constructor's checks are what make the later steps valid, such
// as taking a logarithm of the lower bound. The text helpers serve only the messages of a stop.
std::string float_text(float value)
{
    return tarnel::data_type::float_text(value).str();
}

std::string range_text(float min, float max)
{
    return float_text(min) + "..=" + float_text(max);
}

// A float clamp: below the range takes min, above it max, and a NaN value stays NaN.
float clamp_number(float value, float min, float max) noexcept
{
    // Written as a negation so that a NaN bound stops here too, since every comparison with NaN is
    // false.
    if (!(min <= max))
        base::fatal_stopf("a number quantity clamps into an ordered range, not %s..=%s",
                          tarnel::data_type::float_text(min).c_str(),
                          tarnel::data_type::float_text(max).c_str());
    if (value < min)
        value = min;
    if (value > max)
        value = max;
    return value;
}

[[noreturn]] void stop_with(const std::string& message) noexcept
{
    base::fatal_stop(message);
}

} // namespace

std::optional<std::string_view> ParamUnit::label() const noexcept
{
    switch (kind_)
    {
    case Kind::decibels:
        return "dB";
    case Kind::hertz:
        return "Hz";
    case Kind::milliseconds:
        return "ms";
    case Kind::percent:
        return "%";
    case Kind::semitones:
        return "st";
    case Kind::custom:
        return custom_label_;
    case Kind::compression_ratio:
        break;
    }
    return std::nullopt;
}

bool ParamQuantity::is_logarithmic() const noexcept
{
    const NumberQuantity* number = as_number();
    return number != nullptr && number->drag.scale.is_log();
}

std::optional<ScalarValue> ParamQuantity::clamp_default(const ScalarValue& value) const noexcept
{
    if (const PickQuantity* pick = as_pick())
    {
        const std::int32_t* index = value.as_integer();
        if (index == nullptr)
            return std::nullopt;
        // Must come before the subtraction below: without labels the last index would be -1, and
        // std::clamp needs its lower bound not to exceed the upper one.
        if (pick->labels.empty())
            return ScalarValue::integer(0);
        auto last = static_cast<std::int32_t>(pick->labels.size() - 1);
        return ScalarValue::integer(std::clamp(*index, 0, last));
    }
    // The variant has just two alternatives, so a quantity that is not a pick is a number and the
    // pointer is not null.
    const NumberQuantity& number = *as_number();
    const float* decimal = value.as_decimal();
    if (decimal == nullptr)
        return std::nullopt;
    return ScalarValue::decimal(clamp_number(*decimal, number.min, number.max));
}

std::optional<modulation::DepthBound> ParamQuantity::depth_bound() const noexcept
{
    const NumberQuantity* number = as_number();
    if (number == nullptr)
        return std::nullopt;
    // A stated bound takes precedence over the range and is marked as stated.
    if (number->depth_bound)
        return modulation::DepthBound{*number->depth_bound, modulation::DepthBoundOrigin::stated};
    return modulation::derive_depth_bound(number->min, number->max, number->drag.scale.is_log());
}

std::optional<float> ParamQuantity::operator_value(const ScalarValue& value) const noexcept
{
    // Clamping first keeps the argument of the logarithm at or above `min`, which the descriptor's
    // constructor requires to be positive on a logarithmic scale.
    std::optional<ScalarValue> clamped = clamp_default(value);
    if (!clamped)
        return std::nullopt;
    const NumberQuantity* number = as_number();
    // The clamp has succeeded, so a pick is known to hold an Integer here.
    if (number == nullptr)
        return static_cast<float>(*clamped->as_integer());
    float program = *clamped->as_decimal();
    // With a factor of 1 and an offset of 0, an in-range value of 1024 gives 10 on a logarithmic
    // scale and 1024 on any other.
    if (number->drag.scale.is_log())
        program = std::log2(program);
    return program * number->factor + number->offset;
}

float ParamQuantity::scale_depth(float depth) const noexcept
{
    const NumberQuantity* number = as_number();
    // The offset is left out because a depth is a difference between two values, and the offset
    // cancels out of it.
    return number == nullptr ? depth : depth * number->factor;
}

std::optional<ScalarValue> ParamDescriptor::clamp(const ScalarValue& value) const noexcept
{
    std::optional<ScalarValue> clamped = quantity.clamp_default(value);
    // A NaN passes through the quantity's clamp, as it is neither below `min` nor above `max`, so
    // it is caught here. The default is a valid replacement because the constructor has checked it
    // against the range.
    if (clamped && clamped->as_decimal() != nullptr && std::isnan(*clamped->as_decimal()))
        return default_value;
    return clamped;
}

std::optional<float> ParamDescriptor::operator_value(const ScalarValue& value) const noexcept
{
    std::optional<ScalarValue> clamped = clamp(value);
    if (!clamped)
        return std::nullopt;
    // The quantity clamps once more, which changes nothing; the clamp above is needed because only
    // it replaces a NaN.
    return quantity.operator_value(*clamped);
}

// A default of the wrong kind fails the first check as well, because an empty result never equals
// a value. A default of 40 in a range of 0 to 36 clamps to 36, differs from what was declared, and
// stops the program.
ParamDescriptor::ParamDescriptor(std::string_view shown_label, ScalarValue initial,
                                 ParamQuantity taken) noexcept
    : quantity(taken), default_value(initial), label(shown_label)
{
    // The texts are built only on the way to a stop: building a descriptor is otherwise free of allocation.
    std::string_view name = label;
    // ScalarValue equality compares decimals as floats, so a NaN default fails here.
    if (quantity.clamp_default(default_value) != default_value)
        stop_with("param `" + std::string(name) + "` declares the default " + debug_text(default_value) +
                  ", which it does not accept");
    const NumberQuantity* number = quantity.as_number();
    // A pick has neither a numeric range nor a modulation bound, so the remaining checks do not
    // apply.
    if (number == nullptr)
        return;
    // Testing `min` is enough: the clamp in the first check has already stopped on a range whose
    // `max` is lower.
    if (number->drag.scale.is_log() && !(number->min > 0.0f))
        stop_with("param `" + std::string(name) + "` takes the logarithm of its range " +
                  range_text(number->min, number->max) + ", which must stay above zero");
    // Resolved after the logarithm check, so on a logarithmic scale a bound is derived only from
    // positive ends.
    std::optional<modulation::DepthBound> bound = quantity.depth_bound();
    if (!bound)
        stop_with("a quantity always resolves a bound for its depth");
    float start = number->depth_start;
    // Both ends are allowed, and the negated form also rejects a NaN start.
    if (!(bound->range.lower <= start && start <= bound->range.upper))
        stop_with("`" + std::string(name) + "` starts its modulation depth at " + float_text(start) +
                  ", outside the bound " + range_text(bound->range.lower, bound->range.upper) + " it offers");
}

} // namespace corvane::document::clip::mixer::device
