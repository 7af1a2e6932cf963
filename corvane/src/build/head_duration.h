#pragma once
// Head-duration functions: when a clip's head depends on values that vary while the project plays, the build
// emits a function of the module that returns the head length in seconds at a position. It calls the head
// functions of the clip's children, recomputes the clip's inputs, modulators and tempo by the clip
// function's own rules, and is built through a HeadDurationContext, which also answers the static analyses
// of core inputs (their value range and boolean state). Build thread.

#include "base/src/result.h"
#include "corvane/src/build/head_table.h"
#include "corvane/src/document/clip/modulation/modulation.h"
#include "corvane/src/document/input_path.h"
#include "corvane/src/document/source.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/uuid_id.h"
#include "tarnel/src/hir/id.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tarnel::hir
{
class HirBuilder;
struct HirFunction;
} // namespace tarnel::hir
namespace corvane::document
{
struct Document;
}
namespace corvane::document::asset
{
class AssetRegistry;
}
namespace corvane::document::clip
{
class Clip;
}

namespace corvane::build
{

struct ValueBinding;
class TempoContext;

// The static state of a boolean core input.
enum class FlagState : std::uint8_t
{
    false_ = 0,
    true_ = 1,
    // Decided only by the clip's own inputs, which whoever plays the clip binds.
    from_inputs = 2,
    unknown = 255,
};

// When known, every value the input can take during a play lies in [lo, hi].
struct ValueRangeResult
{
    double lo = 0.0;
    double hi = 0.0;
    bool known = false;

    static ValueRangeResult unknown() noexcept { return {}; }
    friend bool operator==(const ValueRangeResult&, const ValueRangeResult&) = default;
};

// A source's raw range (what a base reads) and its normalised range (what a modulation reads).
struct SourceRanges
{
    ValueRangeResult raw;
    ValueRangeResult normalized;
    friend bool operator==(const SourceRanges&, const SourceRanges&) = default;
};

// A value of a head function, or the source a binding names that the clip does not hold.
using HeadResult = base::Result<tarnel::hir::ExprId, document::Source>;

class HeadFunction;

class HeadDurationContext
{
public:
    virtual ~HeadDurationContext() = default;
    // The head of the clip that an instance of the current clip plays.
    virtual HeadDuration child_head(const document::InstanceId& instance) = 0;
    virtual bool child_plays_nothing(const document::InstanceId& instance) = 0;
    virtual const document::asset::AssetRegistry& assets() = 0;
    virtual ValueRangeResult core_input_range(const document::CoreInputId& id) = 0;
    virtual FlagState core_input_flag(const document::CoreInputId& id) = 0;
    virtual HeadFunction new_head_function() = 0;
};

// The driver's record while one clip's head is worked out.
class HeadDurationState final : public HeadDurationContext
{
public:
    HeadDurationState(const document::clip::Clip& clip, const document::ClipId& clip_id,
                      const document::Document& document, const HeadTable& heads,
                      const document::asset::AssetRegistry& assets);
    HeadDurationState(const HeadDurationState&) = delete;
    HeadDurationState& operator=(const HeadDurationState&) = delete;
    ~HeadDurationState() override;

    HeadDuration child_head(const document::InstanceId& instance) override;
    bool child_plays_nothing(const document::InstanceId& instance) override;
    const document::asset::AssetRegistry& assets() override { return assets_; }
    ValueRangeResult core_input_range(const document::CoreInputId& id) override;
    FlagState core_input_flag(const document::CoreInputId& id) override;
    HeadFunction new_head_function() override;

    // The head function finished last; empty until one is.
    std::unique_ptr<tarnel::hir::HirFunction> pending_function;
    const document::clip::Clip& clip;
    const document::Document& document;
    const HeadTable& heads;
    tarnel::hir::FunctionId head_function_id;

private:
    const HeadEntry& child_entry(const document::InstanceId& instance) const;

    const document::asset::AssetRegistry& assets_;
};

// One head function under construction: "pos" (F32 stream, samples from the clip's body start),
// "trigger_key" and "instance_key" (I64 streams), "tempo" (F32 stream), then one parameter per clip input it
// reads, in the order it first reads them; its result is the head length in seconds (F32 stream). Every value
// is made at most once. Dropping it unfinished leaves nothing behind.
class HeadFunction
{
public:
    explicit HeadFunction(HeadDurationState& state);
    HeadFunction(HeadFunction&&) noexcept;
    HeadFunction& operator=(HeadFunction&&) noexcept;
    ~HeadFunction();

    tarnel::hir::HirBuilder& builder();
    tarnel::hir::ExprId pos() const;
    tarnel::hir::ExprId trigger_key() const;
    tarnel::hir::ExprId instance_key() const;
    tarnel::hir::ExprId tempo() const;
    // Positions in the clip's input order of the inputs read so far.
    const std::vector<std::uint64_t>& inputs() const;

    // A source's raw value: an input's parameter, a modulator's replica, the tempo parameter.
    HeadResult source_node(const document::Source& source);
    // As a base reads it: clamped to the source's own range.
    HeadResult source_base(const document::Source& source);
    // As a modulation reads it: in 0..1, or -1..1 for a bipolar source.
    HeadResult source_normalized(const document::Source& source);
    // The bound value of one of the clip's core inputs.
    HeadResult core_input(const document::CoreInputId& id);

    // The function with `result` as its one result becomes the state's pending function; Bounded by `bound`
    // when `bounded`, else Unbounded.
    HeadDuration finish(tarnel::hir::ExprId result, bool bounded, double bound) &&;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    friend HeadResult head_function_for_instance(HeadFunction&, const document::InstanceId&,
                                                 tarnel::hir::ExprId);
};

// The child's head length in seconds (F32 stream) at `position`: 0, its fixed length rounded up to f32, or a
// call of its head function with the key, tempo and input values this clip hands it.
HeadResult head_function_for_instance(HeadFunction& function, const document::InstanceId& instance,
                                      tarnel::hir::ExprId position);

// The binding steps with sources read through the head function and literal depths only. With a tempo
// context, the tempo is read from it.
HeadResult head_bind_bool(HeadFunction& function,
                          std::span<const document::clip::modulation::ModulationSource> modulations,
                          tarnel::hir::ExprId base, TempoContext* tempo);
HeadResult head_bind_decimal(HeadFunction& function, const document::InputPath& target,
                             std::span<const document::clip::modulation::ModulationSource> modulations,
                             tarnel::hir::ExprId base, bool base_included, TempoContext* tempo);
// `value` is the clamped stored integer (literal mode), an I32 base or an F32 base, as in bind_integer.
struct IntegerValue;
HeadResult head_bind_integer(HeadFunction& function, const document::InputPath& target,
                             const ValueBinding& binding, const IntegerValue& value, TempoContext* tempo);
// A whole binding, as the clip function compiles it, inside the head function.
HeadResult head_compile_binding(HeadFunction& function, const document::InputPath& target,
                                const ValueBinding& binding, TempoContext* tempo);

ValueRangeResult core_input_range(const document::clip::Clip& clip, const document::CoreInputId& id);
SourceRanges source_ranges(const document::clip::Clip& clip, const document::Source& source);
FlagState core_input_flag(const document::clip::Clip& clip, const document::CoreInputId& id);

// "drum_loop_head_duration"; "head_duration" for a clip without a usable name.
std::string head_function_name(const std::optional<std::string>& clip_name);

} // namespace corvane::build
