// Merging a setting into an input's settings, and an input's declaration.

#include "corvane/src/document/clip/inputs/input.h"

#include "corvane/src/document/debug_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace corvane::document::clip::inputs
{

using io::exact_integer_limit;

void write_debug(DebugWriter& writer, InputSettingError error)
{
    // The error's number is the index, so the entries stand in the enumerators' order:
    // `span_overflows` is 2 and gives "SpanOverflows". An enumerator added without a name at its
    // place would read the wrong entry or run past the end.
    constexpr std::string_view setting_error_names[] = {"WrongKind", "NotFinite", "SpanOverflows",
                                                        "BeyondExactInteger"};
    writer.unit(setting_error_names[static_cast<std::size_t>(error)]);
}

std::string message(InputSettingError error)
{
    switch (error)
    {
    case InputSettingError::wrong_kind:
        return "this kind of input has no such setting, or not of this value type";
    case InputSettingError::not_finite:
        return "the value isn't a finite number";
    case InputSettingError::span_overflows:
        return "the span between min and max is too wide to represent";
    // Leaves the switch for the shared return below, whose text is put together from the limit, so
    // the wording follows the constant.
    case InputSettingError::beyond_exact_integer:
        break;
    }
    return "the value is beyond the \u00b1" + std::to_string(exact_integer_limit) +
           " a whole number holds exactly";
}

std::string refusal_text(InputSettingError error)
{
    return "Input setting refused: " + message(error);
}

namespace
{

using Error = InputSettingError;
using Outcome = base::Result<void, InputSettingError>;

// `std::clamp` is undefined when its lower bound exceeds the upper, and a min above max is legal
// here, so the bounds are sorted first: 12 with min 10 and max 2 gives 10.
template <class T> T clamp_into(T value, T a, T b)
{
    return std::clamp(value, std::min(a, b), std::max(a, b));
}

// The value of a default, min or max setting.
const ScalarValue* scalar_of(const InputSetting& setting)
{
    if (const auto* d = std::get_if<InputSetting::Default>(&setting.value))
        return &d->value;
    if (const auto* min = std::get_if<InputSetting::Min>(&setting.value))
        return &min->value;
    if (const auto* max = std::get_if<InputSetting::Max>(&setting.value))
        return &max->value;
    // Reached by a bipolar setting alone. The integer and decimal merges dereference the result
    // untested, so they deal with bipolar before they call this.
    return nullptr;
}

Outcome merge(InputSettings::Bool& settings, const InputSetting& setting)
{
    const auto* d = std::get_if<InputSetting::Default>(&setting.value);
    // A bool input takes a default and nothing else: min, max and bipolar leave `d` null, and a
    // default of another value type fails the second test.
    if (d == nullptr || d->value.as_bool() == nullptr)
        return base::fail(Error::wrong_kind);
    settings.default_value = *d->value.as_bool();
    return {};
}

Outcome merge(InputSettings::Integer& settings, const InputSetting& setting)
{
    // Has to come first, because a bipolar setting has no scalar for the lines below to read.
    if (const auto* bipolar = std::get_if<InputSetting::Bipolar>(&setting.value))
    {
        settings.bipolar = bipolar->value;
        return {};
    }
    const std::int32_t* value = scalar_of(setting)->as_integer();
    if (value == nullptr)
        return base::fail(Error::wrong_kind);
    // Widened to 64 bits because the magnitude of the lowest 32-bit integer does not fit in 32
    // bits. The limit itself passes; 16777217 is refused.
    if (std::abs(static_cast<std::int64_t>(*value)) > exact_integer_limit)
        return base::fail(Error::beyond_exact_integer);
    // Every refusal lies above this point, which is why a refused setting leaves the record
    // untouched.
    if (std::holds_alternative<InputSetting::Min>(setting.value))
        settings.min = *value;
    else if (std::holds_alternative<InputSetting::Max>(setting.value))
        settings.max = *value;
    // A new min or max puts the stored default through the clamp again. With default 5 in 0 to 10,
    // a max of 3 makes the default 3, and widening the range later does not bring 5 back.
    std::int32_t wanted =
        std::holds_alternative<InputSetting::Default>(setting.value) ? *value : settings.default_value;
    settings.default_value = clamp_into(wanted, settings.min, settings.max);
    return {};
}

Outcome merge(InputSettings::Decimal& settings, const InputSetting& setting)
{
    if (const auto* bipolar = std::get_if<InputSetting::Bipolar>(&setting.value))
    {
        settings.bipolar = bipolar->value;
        return {};
    }
    const float* value = scalar_of(setting)->as_decimal();
    if (value == nullptr)
        return base::fail(Error::wrong_kind);
    // Tested before the span, so a non-finite difference below can only mean that two finite
    // bounds lie too far apart.
    if (!std::isfinite(*value))
        return base::fail(Error::not_finite);
    if (std::holds_alternative<InputSetting::Min>(setting.value))
    {
        // Each new bound is measured against the other one as stored, so the order of two changes
        // matters. Going from -3e38..0 to 0..3e38 works with min first; with max first the
        // difference of 6e38 overflows a float and is refused.
        if (!std::isfinite(settings.max - *value))
            return base::fail(Error::span_overflows);
        settings.min = *value;
    }
    else if (std::holds_alternative<InputSetting::Max>(setting.value))
    {
        if (!std::isfinite(*value - settings.min))
            return base::fail(Error::span_overflows);
        settings.max = *value;
    }
    float wanted =
        std::holds_alternative<InputSetting::Default>(setting.value) ? *value : settings.default_value;
    settings.default_value = clamp_into(wanted, settings.min, settings.max);
    return {};
}

} // namespace

// The kind held by the settings selects the `merge` overload, which writes into that alternative
// in place; a setting can change the values of an input but not its kind.
base::Result<void, InputSettingError> InputSetting::merge_clamped(InputSettings& settings) const
{
    return std::visit([&](auto& kind) { return merge(kind, *this); }, settings.value);
}

// The view points into the stored name, so it lasts only until the name changes or the input goes
// away. Copy it to keep it, as `io_spec` does.
std::string_view Input::display_name() const noexcept
{
    return name ? std::string_view(*name) : std::string_view("Input");
}

// Relies on the limits that `merge_clamped` keeps: the integer builder stops the program on a
// default or bound beyond the exact limit instead of returning an error. The bipolar flag does not
// enter the declaration.
io::CoreInputSpec Input::io_spec() const
{
    std::string spec_name(display_name());
    if (const auto* boolean = std::get_if<InputSettings::Bool>(&settings.value))
        return {io::BoolInput{std::move(spec_name), boolean->default_value}};
    if (const auto* integer = std::get_if<InputSettings::Integer>(&settings.value))
    {
        // Sorted so that the span is not negative. Min 10 and max 2 give span 8 and the bound [-8,
        // 8]; a span of -8 would give [8, -8], which does not hold the start depth 0, and the
        // builder would stop.
        std::int32_t lo = std::min(integer->min, integer->max);
        std::int32_t hi = std::max(integer->min, integer->max);
        // The span in 32-bit floats, as a modulation depth is.
        float span = static_cast<float>(hi) - static_cast<float>(lo);
        return {io::IntegerInput(std::move(spec_name), integer->default_value)
                    .ranged(integer->min, integer->max)
                    .modulated_within(0.0f, -span, span)};
    }
    const auto& decimal = std::get<InputSettings::Decimal>(settings.value);
    // `with_range` stores its arguments as given, unlike `ranged`, so the bounds must be in order
    // before they reach it.
    float lo = std::min(decimal.min, decimal.max);
    float hi = std::max(decimal.min, decimal.max);
    float span = hi - lo;
    return {io::NumberInput(std::move(spec_name), decimal.default_value)
                .with_range(lo, hi)
                .modulated_within(0.0f, -span, span)};
}

} // namespace corvane::document::clip::inputs
