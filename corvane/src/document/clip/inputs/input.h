#pragma once
// A clip's own input: its name, description and settings, the changes a request can make to the settings,
// and the declaration the input amounts to. Owned by its clip; control thread only.

#include "base/src/result.h"
#include "corvane/src/document/clip/io/core_input_spec.h"
#include "corvane/src/document/value_kind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace corvane::document::clip::inputs
{

// The kind of an input with its settings. Writers keep integer values within ±16777216, decimal values finite
// with a finite span, and the default inside [smaller, larger] of min and max; min above max is legal and
// means the same range.
struct InputSettings
{
    struct Bool
    {
        bool default_value;
        friend bool operator==(const Bool&, const Bool&) = default;
    };
    struct Integer
    {
        std::int32_t default_value;
        std::int32_t min;
        std::int32_t max;
        bool bipolar;
        friend bool operator==(const Integer&, const Integer&) = default;
    };
    struct Decimal
    {
        float default_value;
        float min;
        float max;
        bool bipolar;
        friend bool operator==(const Decimal&, const Decimal&) = default;
    };

    std::variant<Bool, Integer, Decimal> value;

    friend bool operator==(const InputSettings&, const InputSettings&) = default;
};

enum class InputSettingError : std::uint8_t
{
    wrong_kind,
    not_finite,
    span_overflows,
    beyond_exact_integer,
};

// "this kind of input has no such setting, or not of this value type", "the value isn't a finite number",
// "the span between min and max is too wide to represent", "the value is beyond the ±16777216 a whole number
// holds exactly".
std::string message(InputSettingError error);
// "Input setting refused: " and the error's text: the edit's refusal.
std::string refusal_text(InputSettingError error);
// "WrongKind", "NotFinite", "SpanOverflows", "BeyondExactInteger".
void write_debug(DebugWriter& writer, InputSettingError error);

// One change a request makes to an input's settings.
struct InputSetting
{
    struct Bipolar
    {
        bool value;
        friend bool operator==(const Bipolar&, const Bipolar&) = default;
    };
    struct Default
    {
        ScalarValue value;
        friend bool operator==(const Default&, const Default&) = default;
    };
    struct Min
    {
        ScalarValue value;
        friend bool operator==(const Min&, const Min&) = default;
    };
    struct Max
    {
        ScalarValue value;
        friend bool operator==(const Max&, const Max&) = default;
    };

    std::variant<Bipolar, Default, Min, Max> value;

    // Applies the setting, keeping the default inside the range; a refused setting changes nothing. Checks
    // run in this order: the kind, then finiteness or the exact-integer limit, then the span.
    base::Result<void, InputSettingError> merge_clamped(InputSettings& settings) const;

    friend bool operator==(const InputSetting&, const InputSetting&) = default;
};

struct Input
{
    std::optional<std::string> name;
    std::string description;
    InputSettings settings;

    // The name, or "Input" when none is set.
    std::string_view display_name() const noexcept;
    // The declaration: the settings' kind, range [smaller, larger] and default, start depth 0 and a depth
    // bound of ±the span.
    io::CoreInputSpec io_spec() const;

    friend bool operator==(const Input&, const Input&) = default;
};

} // namespace corvane::document::clip::inputs
