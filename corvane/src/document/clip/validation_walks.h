#pragma once
// What a clip's settable targets declare and hold, and the lazy walks the whole-document validation runs over
// a clip: the stored values whose kind differs from their declaration, and the modulation sources whose kind
// conflicts with their target. The walks borrow the clip and the document's clips, which must outlive them
// and stay unchanged while they run; control thread.

#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/io/core_input_spec.h"
#include "corvane/src/document/input_path.h"
#include "corvane/src/document/source.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/src/document/value_kind.h"

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane::document::clip
{

// The kind a declaration takes: Decimal for a number, Bool, Integer.
ValueKind declared_kind(const io::CoreInputSpec& declaration) noexcept;

// An instance's tempo context: a Decimal "Tempo" in 20..999, dragged by (1, 2), default 20, without depth
// bound.
io::CoreInputSpec tempo_context_declaration();

// A stored value with its target and the declaration it is checked against.
struct ValueWithDeclaration
{
    io::CoreInputSpec declaration;
    ScalarValue value;
    StoredValueTarget target;

    friend bool operator==(const ValueWithDeclaration&, const ValueWithDeclaration&) = default;
};

struct StoredValueKindMismatch
{
    StoredValueTarget target;
    ValueKind found;
    ValueKind expected;

    friend bool operator==(const StoredValueKindMismatch&, const StoredValueKindMismatch&) = default;
};

// Each answers none when there is no stored value, when a modulation base of `clip` overrides the target (the
// target follows the base, so its stored value is not used) or when the target has no declaration.
std::optional<ValueWithDeclaration> core_input_value_spec(const Clip& clip, const CoreInputId& input);
// `clip` holds the instance, which plays `played`.
std::optional<ValueWithDeclaration>
instance_input_value_spec(const InstanceId& instance,
                          const base::FlatMap<ClipInputId, ScalarValue>& input_values, const Clip& clip,
                          const Clip& played, const ClipInputId& input);
std::optional<ValueWithDeclaration> instance_context_value_spec(const InstanceId& instance, const Clip& clip,
                                                                const ScalarValue& tempo);

// The declaration of a stored value's target in `clip`; none as soon as the instance, its played clip or the
// input is missing, or the core does not declare the input.
std::optional<io::CoreInputSpec> value_target_spec(const ClipMap& clips, const Clip& clip,
                                                   const StoredValueTarget& target);

// Core inputs in the core's declaration order, then each instance's input values in its played clip's input
// order, then each instance's context values. Instances come in the order of the clip's instance map.
class StoredValueKindMismatches
{
public:
    StoredValueKindMismatches(const Clip& clip, const ClipMap& clips);

    // The next mismatch; none once every value was visited.
    std::optional<StoredValueKindMismatch> next();

private:
    enum class Stage : std::uint8_t
    {
        core_inputs,
        instance_inputs,
        instance_contexts,
        done,
    };
    using InstanceIter = base::FlatMap<InstanceId, ClipInstance>::const_iterator;

    const Clip* clip_;
    const ClipMap* clips_;
    Stage stage_ = Stage::core_inputs;
    std::vector<CoreInputId> core_inputs_;
    std::size_t position_ = 0;
    InstanceIter instance_;
    // The clip the current instance plays, while its inputs are walked.
    const Clip* played_ = nullptr;
};

// What a target accepts and holds, as the validation and the tidy after reading see it.
struct InputTargetInfo
{
    struct Range
    {
        std::optional<float> lo;
        std::optional<float> hi;
        friend bool operator==(const Range&, const Range&) = default;
    };

    std::string label;
    ValueKind kind;
    // None for Bool targets and modulator parameters.
    std::optional<Range> range;
    std::optional<ScalarValue> current;

    friend bool operator==(const InputTargetInfo&, const InputTargetInfo&) = default;
};

// None when the target does not exist in `clip`: a missing channel, step, parameter, modulator, instance,
// played clip or declaration, or a send step.
std::optional<InputTargetInfo> describe_input_target(const ClipMap& clips, const Clip& clip,
                                                     const InputPath& target);

// A modulation source whose kind conflicts with its target's: one of the two is Bool and they differ.
struct ClipSourceTypeMismatch
{
    SourceRole role;
    Source source;
    ValueKind found;
    ValueKind expected;
    InputPath target;

    friend bool operator==(const ClipSourceTypeMismatch&, const ClipSourceTypeMismatch&) = default;
};

// First the base of every modulation entry that has one, then every entry's modulation sources in order,
// entries in the map's order. Sources the clip does not hold and targets that do not resolve are passed over;
// Integer and Decimal serve each other.
class ClipSourceTypeMismatches
{
public:
    ClipSourceTypeMismatches(const Clip& clip, const ClipMap& clips);

    std::optional<ClipSourceTypeMismatch> next();

private:
    using EntryIter = base::FlatMap<InputPath, modulation::Modulation>::const_iterator;

    const Clip* clip_;
    const ClipMap* clips_;
    SourceRole role_ = SourceRole::base;
    EntryIter entry_;
    std::size_t position_ = 0;
};

} // namespace corvane::document::clip
