#pragma once
// How a target's value is formed: the stored value, or a base source in its place, with the modulations
// summed onto it, gathered into a ValueBinding and then emitted into a clip's function; and the shapers that
// normalise a source to 0..1 (or -1..1) and clamp a value to a range. Build thread.
//
// The bind_* steps are written once over two choices, a BindingSources: how a modulation source is read and
// how a depth is made. The clip compiler reads its value maps and makes live or literal depths; a head
// function reads its own sources and makes literal depths only.

#include "base/src/result.h"
#include "corvane/src/document/clip/modulation/modulation.h"
#include "corvane/src/document/document_issue.h"
#include "corvane/src/document/input_path.h"
#include "corvane/src/document/source.h"
#include "corvane/src/document/value_kind.h"
#include "tarnel/src/hir/id.h"

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace tarnel::hir
{
class HirBuilder;
struct Ty;
} // namespace tarnel::hir
namespace corvane::document::clip
{
class Clip;
struct ClipInstance;
} // namespace corvane::document::clip
namespace corvane::document::clip::io
{
struct CoreInputSpec;
}
namespace corvane::document::clip::inputs
{
struct InputSettings;
}

namespace corvane::build
{

using tarnel::hir::ExprId;
using tarnel::hir::HirBuilder;

// Optional bounds of an integer or a decimal target.
struct IntegerRange
{
    std::optional<std::int32_t> min;
    std::optional<std::int32_t> max;
    friend bool operator==(const IntegerRange&, const IntegerRange&) = default;
};
struct DecimalRange
{
    std::optional<float> min;
    std::optional<float> max;
    friend bool operator==(const DecimalRange&, const DecimalRange&) = default;
};
// No range (a bool target), an integer or a decimal range.
using ValueRange = std::variant<std::monostate, IntegerRange, DecimalRange>;

// The range a binding holds, when it is of that kind.
template <class T> std::optional<T> range_as(const ValueRange& range)
{
    if (const auto* held = std::get_if<T>(&range))
        return *held;
    return std::nullopt;
}

// The integer range's bounds as f32, for a decimal value on an integer target.
std::optional<DecimalRange> as_decimal(const std::optional<IntegerRange>& range);

// Below a present minimum gives the minimum, otherwise above a present maximum the maximum.
template <class T, class Range> T clamp_stored(T value, const std::optional<Range>& range)
{
    if (!range)
        return value;
    if (range->min && value < *range->min)
        return *range->min;
    if (range->max && value > *range->max)
        return *range->max;
    return value;
}

// The stream type a clip input of these settings is passed as.
tarnel::hir::Ty input_parameter_type(const document::clip::inputs::InputSettings& settings);

// What is known of one target before it is emitted.
struct ValueBinding
{
    // The stored value, or the declaration's default when none is stored.
    document::ScalarValue stored = document::ScalarValue::decimal(0.0f);
    // In patch order.
    std::vector<document::clip::modulation::ModulationSource> modulations;
    ValueRange range;
    document::ValueKind target_kind = document::ValueKind::decimal;
    std::optional<document::Source> base;
    // None when the clip does not hold the base.
    std::optional<document::ValueKind> base_kind;
};

// The two choices of the bind_* steps.
class BindingSources
{
public:
    virtual ~BindingSources() = default;
    // The normalised value of a modulation source; none when it has none here.
    virtual std::optional<ExprId> source_value(const document::Source& source) = 0;
    // The factor a modulation onto `target` is scaled by; none to take the source value as it is.
    virtual std::optional<ExprId>
    depth_factor(const document::InputPath& target,
                 const document::clip::modulation::ModulationSource& modulation) = 0;
};

// A source or a target's value, or the issue of a source that has none.
using BindingResult = base::Result<ExprId, document::DocumentIssue>;

// The value clamped to [min, max]. A single F32 literal is folded into a new literal (NaN stays NaN); its
// bounds must then be ordered and not NaN, which every caller keeps.
ExprId bind_clamped(HirBuilder& builder, ExprId value, float min, float max);
// An I32 stream clamped to the present bounds; none, or no bound, gives the value itself.
ExprId clamp_integer(HirBuilder& builder, ExprId value, const std::optional<IntegerRange>& range);
// An F32 stream clamped to the present bounds; none, or no bound, gives the value itself.
ExprId clamp_decimal(HirBuilder& builder, ExprId value, const std::optional<DecimalRange>& range);
// The value clamped to [min, max] and mapped onto 0..1, or -1..1 when bipolar; an empty range gives 0.
ExprId normalize_range(HirBuilder& builder, ExprId value, float min, float max, bool bipolar);
// A clip input's value normalised by its kind: a bool as it is, a number over its range.
ExprId normalize_input(HirBuilder& builder, const document::clip::inputs::InputSettings& input, ExprId value);

ValueBinding bind_core_input(const document::clip::Clip& clip, const document::CoreInputId& id,
                             const document::clip::io::CoreInputSpec& declaration);
ValueBinding bind_instance_input(const document::clip::Clip& clip, const document::InstanceId& id,
                                 const document::clip::ClipInstance& instance,
                                 const document::ClipInputId& input,
                                 const document::clip::io::CoreInputSpec& declaration);
// Without a stored tempo or a base the child follows the tempo of the clip that plays it.
ValueBinding bind_instance_tempo(const document::clip::Clip& clip, const document::InstanceId& id,
                                 const document::clip::ClipInstance& instance);

// The base while every source is true; mappings and depths play no part.
BindingResult bind_bool(HirBuilder& builder, BindingSources& sources,
                        std::span<const document::clip::modulation::ModulationSource> modulations,
                        ExprId base);
// The base (when included) plus each source times its depth, unclamped.
BindingResult bind_decimal(HirBuilder& builder, BindingSources& sources, const document::InputPath& target,
                           std::span<const document::clip::modulation::ModulationSource> modulations,
                           ExprId base, bool base_included);

// Where an integer target's value comes from: the clamped stored integer, an I32 base or an F32 base.
struct IntegerValue
{
    enum class Mode : std::uint8_t
    {
        literal,
        integer_value,
        decimal_value,
    };
    Mode mode = Mode::literal;
    // The stored integer in literal mode.
    std::int32_t literal = 0;
    // The base's value in the two other modes.
    ExprId value;
};
// The sum of bind_decimal rounded, narrowed to I32 and clamped to the binding's integer range.
BindingResult bind_integer(HirBuilder& builder, BindingSources& sources, const document::InputPath& target,
                           const ValueBinding& binding, const IntegerValue& value);

// The tempo a clip hands its instances, with its normalised and clamped values made once, on first need.
class TempoContext
{
public:
    explicit TempoContext(ExprId clip_tempo) noexcept : clip_tempo_(clip_tempo) {}

    // Over 20..999, unipolar.
    ExprId normalized(HirBuilder& builder);
    // Clamped to 20..999.
    ExprId clamped(HirBuilder& builder);

private:
    ExprId clip_tempo_;
    std::optional<ExprId> normalized_;
    std::optional<ExprId> clamped_;
};

// Every tempo the build uses as a tempo lies in this range.
inline constexpr float min_tempo = 20.0f;
inline constexpr float max_tempo = 999.0f;

} // namespace corvane::build
