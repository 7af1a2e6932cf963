#pragma once
// What a device parameter is: which values it takes (a pick of labels or a number with unit, range, drag,
// modulation depth and program conversion), its default, its label and whether it is the kind's primary
// parameter. Descriptors are compiled-in constants built on demand by value and never stored; building one
// checks it and stops the program on a broken table. Control thread.

#include "corvane/src/document/clip/drag.h"
#include "corvane/src/document/clip/modulation/depth.h"
#include "corvane/src/document/value_kind.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

namespace corvane::document::clip::mixer::device
{

class ParamUnit
{
public:
    enum class Kind : std::uint8_t
    {
        decibels,
        hertz,
        milliseconds,
        percent,
        semitones,
        // Carries its own label ("bits", "Q").
        custom,
        // No label: the parameter view formats the value as a compression ratio.
        compression_ratio,
    };

    static constexpr ParamUnit decibels() noexcept { return ParamUnit(Kind::decibels, {}); }
    static constexpr ParamUnit hertz() noexcept { return ParamUnit(Kind::hertz, {}); }
    static constexpr ParamUnit milliseconds() noexcept { return ParamUnit(Kind::milliseconds, {}); }
    static constexpr ParamUnit percent() noexcept { return ParamUnit(Kind::percent, {}); }
    static constexpr ParamUnit semitones() noexcept { return ParamUnit(Kind::semitones, {}); }
    static constexpr ParamUnit custom(std::string_view label) noexcept
    {
        return ParamUnit(Kind::custom, label);
    }
    static constexpr ParamUnit compression_ratio() noexcept { return ParamUnit(Kind::compression_ratio, {}); }

    constexpr Kind kind() const noexcept { return kind_; }
    // What the parameter view shows after a value: "dB", "Hz", "ms", "%", "st" or the custom text; none for
    // a compression ratio.
    std::optional<std::string_view> label() const noexcept;

    friend constexpr bool operator==(const ParamUnit&, const ParamUnit&) = default;

private:
    constexpr ParamUnit(Kind kind, std::string_view custom_label) noexcept
        : kind_(kind), custom_label_(custom_label)
    {
    }

    Kind kind_;
    std::string_view custom_label_;
};

// Values are option indices 0..labels-1.
struct PickQuantity
{
    std::span<const std::string_view> labels;
};

struct NumberQuantity
{
    ParamUnit unit;
    // Inclusive; min <= max.
    float min;
    float max;
    // Its scale also says whether the value is handled on a logarithmic scale.
    Drag drag;
    // The depth a new modulation of this parameter starts with.
    float depth_start;
    // When absent, derived from the range.
    std::optional<modulation::DepthRange> depth_bound = std::nullopt;
    // The program's value is (log2 of, on a logarithmic scale) the value times `factor` plus `offset`.
    float factor = 1.0f;
    float offset = 0.0f;
};

class ParamQuantity
{
public:
    static ParamQuantity pick(std::span<const std::string_view> labels) noexcept
    {
        return ParamQuantity(Value(std::in_place_index<0>, PickQuantity{labels}));
    }
    static ParamQuantity number(const NumberQuantity& number) noexcept
    {
        return ParamQuantity(Value(std::in_place_index<1>, number));
    }

    const PickQuantity* as_pick() const noexcept { return std::get_if<0>(&value_); }
    const NumberQuantity* as_number() const noexcept { return std::get_if<1>(&value_); }
    bool is_logarithmic() const noexcept;

    // A pick takes an Integer and answers it clamped to the option range (0 without options); a number takes
    // a Decimal and answers it clamped to min..=max (a NaN stays NaN, as a float clamp leaves it). Any other
    // pairing answers none. A number with min > max or a NaN bound stops the program.
    std::optional<ScalarValue> clamp_default(const ScalarValue& value) const noexcept;

    // None for a pick; the stated bound, or the one derived from the span (which stops on a reversed span).
    std::optional<modulation::DepthBound> depth_bound() const noexcept;

    // The value the compiled program uses: clamped as above, then for a number the base-2 logarithm on a
    // logarithmic scale, times the factor, plus the offset; a pick's index as a float. None for a value of
    // the wrong kind.
    std::optional<float> operator_value(const ScalarValue& value) const noexcept;

    // A modulation depth in program units: the depth times the factor (times 1 for a pick).
    float scale_depth(float depth) const noexcept;

private:
    using Value = std::variant<PickQuantity, NumberQuantity>;
    explicit ParamQuantity(const Value& value) noexcept : value_(value) {}

    Value value_;
};

struct ParamDescriptor
{
    // Checks the descriptor in order: the quantity takes the default unchanged; a logarithmic range stays
    // above zero; the depth bound resolves; the depth start lies within it. A failure is a broken compiled-in
    // table and stops the program. `is_primary` starts false.
    ParamDescriptor(std::string_view label, ScalarValue default_value, ParamQuantity quantity) noexcept;

    // The quantity's clamp, except that a NaN number, which no range holds, takes the default.
    std::optional<ScalarValue> clamp(const ScalarValue& value) const noexcept;
    // The quantity's program value of the value clamped as above.
    std::optional<float> operator_value(const ScalarValue& value) const noexcept;

    ParamQuantity quantity;
    // The value of a new device.
    ScalarValue default_value;
    std::string_view label;
    // True for exactly one parameter of every kind that has parameters.
    bool is_primary = false;
};

} // namespace corvane::document::clip::mixer::device
