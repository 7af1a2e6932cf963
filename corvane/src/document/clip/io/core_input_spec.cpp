// The builder steps of input declarations and their depth-bound check, with the stops that guard the
// program's own declarations.

#include "corvane/src/document/clip/io/core_input_spec.h"

#include "corvane/src/document/context_values_error.h"

#include "base/src/stop.h"

#include <cstdlib>

namespace corvane::document::clip::io
{

namespace
{

std::string quoted_name(const std::string& name)
{
    return "`" + name + "`";
}

// [lo, hi] of a bound, given the declared range as floats; stops where the range cannot give one.
std::pair<float, float> resolve(const DepthBound& bound, const std::string& name, std::optional<float> min,
                                std::optional<float> max, const std::string& min_text,
                                const std::string& max_text)
{
    // An outright bound is returned without a look at the range, so it also serves a declaration
    // that has no min or max.
    if (const auto* within = std::get_if<DepthBound::Within>(&bound.value))
        return {within->lo, within->hi};
    // A span needs both ends. `modulated_from_span` lets a declaration with just one end pass its
    // own test, and that case stops here.
    if (!min || !max)
        base::fatal_stop("input " + quoted_name(name) +
                         " derives its modulation depth bound from a span it no longer declares; use "
                         "`modulated_within` to state the bound outright");
    // Equal ends are accepted: the span is 0 and only a start depth of 0 fits.
    if (*max < *min)
        base::fatal_stop("a depth bound derives from an ordered span, not " + min_text + "..=" + max_text);
    // A range of 20 to 100 gives a span of 80 and the interval [-80, 80].
    float span = *max - *min;
    return {-span, span};
}

void check_start_depth(const std::string& name, float start_depth, std::pair<float, float> bound)
{
    // Both ends belong to the bound. The condition is written as a negated "inside" test so that a
    // NaN depth or bound, for which every comparison is false, stops as well.
    if (!(bound.first <= start_depth && start_depth <= bound.second))
        base::fatal_stop(quoted_name(name) + " starts its modulation depth at " + decimal_text(start_depth) +
                         ", outside the bound " + decimal_text(bound.first) +
                         "..=" + decimal_text(bound.second) + " it offers");
}

[[noreturn]] void stop_undeclared_range(const std::string& name)
{
    base::fatal_stop(
        "input " + quoted_name(name) +
        " derives its modulation depth bound from a range it has not declared yet; call `with_range` "
        "first, or `modulated_within` to state the bound outright");
}

// A missing end stays missing, so that `resolve` can tell it from a declared 0.
std::optional<float> as_float(std::optional<std::int32_t> value)
{
    if (!value)
        return std::nullopt;
    return static_cast<float>(*value);
}

// The empty text for a missing end does not reach a message, since `resolve` prints these texts
// only after it has found both ends present.
std::string optional_text(std::optional<float> value)
{
    return value ? decimal_text(*value) : std::string();
}

std::string optional_text(std::optional<std::int32_t> value)
{
    return value ? std::to_string(*value) : std::string();
}

} // namespace

// Nothing is checked yet because there is no depth bound. The later steps check depths only; none
// compares the default with the range.
NumberInput::NumberInput(std::string name, float default_value)
    : name_(std::move(name)), default_(default_value)
{
}

// The builder steps consume the object they are called on and move it into the result, so they
// chain on temporaries and a named declaration has to be moved in. Both ends are stored before the
// check: going from 0..10 to 20..30 with a span-derived bound, a check after min alone would see
// 20 above 10 and stop.
NumberInput NumberInput::with_range(float min, float max) &&
{
    min_ = min;
    max_ = max;
    check_depth_bound();
    return std::move(*this);
}

// Leaves max alone, so a span-derived bound shrinks or grows with the new min. With 0 to 10 and
// start depth 8, a min of 5 narrows the bound to [-5, 5] and stops.
NumberInput NumberInput::with_min(float min) &&
{
    min_ = min;
    check_depth_bound();
    return std::move(*this);
}

NumberInput NumberInput::with_drag(float first, float second) &&
{
    drag_ = std::pair{first, second};
    check_depth_bound();
    return std::move(*this);
}

// Start depth and bound are replaced together before the check, so the new depth is measured
// against the new bound and not an earlier one.
NumberInput NumberInput::modulated_within(float start_depth, float lo, float hi) &&
{
    start_depth_ = start_depth;
    depth_bound_ = DepthBound{DepthBound::Within{lo, hi}};
    check_depth_bound();
    return std::move(*this);
}

NumberInput NumberInput::modulated_from_span(float start_depth) &&
{
    if (!min_ && !max_)
        stop_undeclared_range(name_);
    start_depth_ = start_depth;
    // Stores the rule, not its numbers, so the bound moves with later range steps. A start depth
    // of 5 passes on 0 to 10 but stops once the range becomes 0 to 4.
    depth_bound_ = DepthBound{DepthBound::FromSpan{}};
    check_depth_bound();
    return std::move(*this);
}

// Resolved afresh from the current range on each call, through the same stops as the builder
// steps.
std::optional<std::pair<float, float>> NumberInput::depth_interval() const
{
    if (!depth_bound_)
        return std::nullopt;
    return resolve(*depth_bound_, name_, min_, max_, optional_text(min_), optional_text(max_));
}

// Passes when there is no bound. The steps that set a start depth also set a bound, so a depth
// given by a caller does get tested.
void NumberInput::check_depth_bound() const
{
    if (std::optional<std::pair<float, float>> bound = depth_interval())
        check_start_depth(name_, start_depth_, *bound);
}

IntegerInput::IntegerInput(std::string name, std::int32_t default_value)
    : name_(std::move(name)), default_(default_value)
{
    // Runs in the body, after `name_` is set, because the stop's message quotes the name.
    check_exact(default_value);
}

void IntegerInput::check_exact(std::int32_t value) const
{
    if (std::abs(static_cast<std::int64_t>(value)) > exact_integer_limit)
        base::fatal_stop("input " + quoted_name(name_) + " declares " + std::to_string(value) +
                         ", beyond the ±" + std::to_string(exact_integer_limit) +
                         " an integer holds exactly at runtime");
}

IntegerInput IntegerInput::ranged(std::int32_t min, std::int32_t max) &&
{
    // Sorted from the arguments, so `ranged(10, 2)` stores 2 and 10 and the span taken from them
    // is not negative.
    min_ = std::min(min, max);
    max_ = std::max(min, max);
    // The exactness checks come before the depth check, which turns the bounds into floats; within
    // the limit that conversion loses nothing.
    check_exact(*min_);
    check_exact(*max_);
    check_depth_bound();
    return std::move(*this);
}

// Does not reorder as `ranged` does: after `ranged(0, 10)`, a min of 12 stays above max, and a
// span-derived bound then stops the program.
IntegerInput IntegerInput::with_min(std::int32_t min) &&
{
    min_ = min;
    check_exact(min);
    check_depth_bound();
    return std::move(*this);
}

IntegerInput IntegerInput::modulated_within(float start_depth, float lo, float hi) &&
{
    start_depth_ = start_depth;
    depth_bound_ = DepthBound{DepthBound::Within{lo, hi}};
    check_depth_bound();
    return std::move(*this);
}

// Follows the decimal builder: one declared end passes the test here, but the check at the end
// needs both.
IntegerInput IntegerInput::modulated_from_span(float start_depth) &&
{
    if (!min_ && !max_)
        stop_undeclared_range(name_);
    start_depth_ = start_depth;
    depth_bound_ = DepthBound{DepthBound::FromSpan{}};
    check_depth_bound();
    return std::move(*this);
}

std::optional<std::pair<float, float>> IntegerInput::depth_interval() const
{
    if (!depth_bound_)
        return std::nullopt;
    // Integers become 32-bit floats before the span is taken.
    return resolve(*depth_bound_, name_, as_float(min_), as_float(max_), optional_text(min_),
                   optional_text(max_));
}

void IntegerInput::check_depth_bound() const
{
    if (std::optional<std::pair<float, float>> bound = depth_interval())
        check_start_depth(name_, start_depth_, *bound);
}

// The reference points into the declaration held by the variant, so it is good only while this
// object lives and keeps that alternative.
const std::string& CoreInputSpec::name() const noexcept
{
    if (const auto* number = std::get_if<NumberInput>(&value))
        return number->name();
    if (const auto* boolean = std::get_if<BoolInput>(&value))
        return boolean->name;
    return std::get<IntegerInput>(value).name();
}

ScalarValue CoreInputSpec::default_value() const noexcept
{
    if (const auto* number = std::get_if<NumberInput>(&value))
        return ScalarValue::decimal(number->default_value());
    if (const auto* integer = std::get_if<IntegerInput>(&value))
        return ScalarValue::integer(integer->default_value());
    return ScalarValue::boolean(std::get<BoolInput>(value).default_value);
}

namespace
{

// Min first, then max; a NaN value fails both tests and stays.
template <class T> T clamp_between(T value, std::optional<T> min, std::optional<T> max) noexcept
{
    // Returns at once without a look at max, so with min 10 and max 2 the value 5 becomes 10. An
    // end that is not declared sets no limit on its side.
    if (min && value < *min)
        return *min;
    if (max && value > *max)
        return *max;
    return value;
}

} // namespace

// The parameter hides the member of the same name, hence `this->value` for the declaration. No
// conversion between kinds takes place: an integer given to a decimal declaration comes back as it
// is, even outside the range.
ScalarValue CoreInputSpec::clamp_value(const ScalarValue& value) const noexcept
{
    if (const auto* number = std::get_if<NumberInput>(&this->value))
    {
        const float* decimal = value.as_decimal();
        return decimal == nullptr
                   ? value
                   : ScalarValue::decimal(clamp_between(*decimal, number->min(), number->max()));
    }
    if (const auto* integer = std::get_if<IntegerInput>(&this->value))
    {
        const std::int32_t* whole = value.as_integer();
        return whole == nullptr ? value
                                : ScalarValue::integer(clamp_between(*whole, integer->min(), integer->max()));
    }
    return value;
}

} // namespace corvane::document::clip::io
