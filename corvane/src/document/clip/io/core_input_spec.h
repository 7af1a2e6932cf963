#pragma once
// The declaration of one settable input (what a clip core declares for a core input and what a clip input
// amounts to): its kind, name, range, default, the depth a new modulation starts with and the bound a
// modulation depth must stay in. Every builder step re-checks the depth bound; the declarations are the
// program's own or made from checked records, so a failed check stops the program. Plain values.

#include "corvane/src/document/input_path.h"
#include "corvane/src/document/value_kind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace corvane::document::clip::io
{

// Whole numbers that inputs hold lie within this, so that each holds exactly in a 32-bit float.
inline constexpr std::int32_t exact_integer_limit = 16777216;

// The interval a modulation depth stays in.
struct DepthBound
{
    // Stated outright.
    struct Within
    {
        float lo;
        float hi;
        friend bool operator==(const Within&, const Within&) = default;
    };
    // [-(max - min), max - min] of the declared range.
    struct FromSpan
    {
        friend bool operator==(const FromSpan&, const FromSpan&) = default;
    };

    std::variant<Within, FromSpan> value;

    friend bool operator==(const DepthBound&, const DepthBound&) = default;
};

// A decimal declaration.
class NumberInput
{
public:
    // No range, no drag pair, start depth 0, no depth bound (not modulatable by depth).
    NumberInput(std::string name, float default_value);

    NumberInput with_range(float min, float max) &&;
    NumberInput with_min(float min) &&;
    // The pair views turn a pointer drag into value changes with.
    NumberInput with_drag(float first, float second) &&;
    NumberInput modulated_within(float start_depth, float lo, float hi) &&;
    // The bound follows the declared range, which must be declared first.
    NumberInput modulated_from_span(float start_depth) &&;

    const std::string& name() const noexcept { return name_; }
    std::optional<float> min() const noexcept { return min_; }
    std::optional<float> max() const noexcept { return max_; }
    std::optional<std::pair<float, float>> drag() const noexcept { return drag_; }
    float start_depth() const noexcept { return start_depth_; }
    std::optional<DepthBound> depth_bound() const noexcept { return depth_bound_; }
    float default_value() const noexcept { return default_; }
    // The bound resolved to [lo, hi]; none without a depth bound.
    std::optional<std::pair<float, float>> depth_interval() const;

    friend bool operator==(const NumberInput&, const NumberInput&) = default;

private:
    // Stops unless the depth bound can be resolved and holds the start depth.
    void check_depth_bound() const;

    std::string name_;
    std::optional<float> min_;
    std::optional<float> max_;
    std::optional<std::pair<float, float>> drag_;
    float start_depth_ = 0.0f;
    std::optional<DepthBound> depth_bound_;
    float default_;
};

// An integer declaration. Its bounds lie within ±16777216.
class IntegerInput
{
public:
    IntegerInput(std::string name, std::int32_t default_value);

    // Sets min to the smaller and max to the larger of the two.
    IntegerInput ranged(std::int32_t min, std::int32_t max) &&;
    IntegerInput with_min(std::int32_t min) &&;
    IntegerInput modulated_within(float start_depth, float lo, float hi) &&;
    IntegerInput modulated_from_span(float start_depth) &&;

    const std::string& name() const noexcept { return name_; }
    std::optional<std::int32_t> min() const noexcept { return min_; }
    std::optional<std::int32_t> max() const noexcept { return max_; }
    float start_depth() const noexcept { return start_depth_; }
    std::optional<DepthBound> depth_bound() const noexcept { return depth_bound_; }
    std::int32_t default_value() const noexcept { return default_; }
    std::optional<std::pair<float, float>> depth_interval() const;

    friend bool operator==(const IntegerInput&, const IntegerInput&) = default;

private:
    void check_depth_bound() const;
    void check_exact(std::int32_t value) const;

    std::string name_;
    std::optional<std::int32_t> min_;
    std::optional<std::int32_t> max_;
    float start_depth_ = 0.0f;
    std::optional<DepthBound> depth_bound_;
    std::int32_t default_;
};

struct BoolInput
{
    std::string name;
    bool default_value;

    friend bool operator==(const BoolInput&, const BoolInput&) = default;
};

struct CoreInputSpec
{
    std::variant<NumberInput, BoolInput, IntegerInput> value;

    const std::string& name() const noexcept;
    // The value limited to the declared min and max (min wins first); a bool declaration, or a value of
    // another kind than the declaration's, gives the value unchanged. NaN stays NaN.
    ScalarValue clamp_value(const ScalarValue& value) const noexcept;
    // The default as a value of the declaration's kind.
    ScalarValue default_value() const noexcept;

    friend bool operator==(const CoreInputSpec&, const CoreInputSpec&) = default;
};

// The value the build's timing analysis binds to an input of an instance before it knows its surroundings.
struct InputBinding
{
    // The interval [lo, hi] the value may take, and the path it comes from.
    struct Number
    {
        InputPath origin;
        double lo;
        double hi;
        friend bool operator==(const Number&, const Number&) = default;
    };
    struct Bool
    {
        bool value;
        friend bool operator==(const Bool&, const Bool&) = default;
    };

    std::variant<Number, Bool> value;

    friend bool operator==(const InputBinding&, const InputBinding&) = default;
};

} // namespace corvane::document::clip::io
