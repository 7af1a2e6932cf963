#pragma once
// The values a clip's bindings can take while the document plays, found without running anything: a range
// with the identity of its quantity for a number, what is known of a flag, or the dangling source that
// prevents it. Build thread; reads the clip only.

#include "base/src/result.h"
#include "corvane/src/build/input_binding.h"
#include "corvane/src/build/timing/values.h"
#include "corvane/src/document/document_issue.h"
#include "corvane/src/document/input_path.h"
#include "corvane/src/document/source.h"

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace corvane::document::clip
{
class Clip;
}

namespace corvane::build::timing
{

using InputValues = std::unordered_map<document::ClipInputId, ResolvedValue>;
// The issue recorded for each target of a clip; empty for a clip the build compiles.
using BindingIssues = std::unordered_map<document::InputPath, document::DocumentIssue>;
using ResolvedOrIssue = base::Result<ResolvedValue, document::DocumentIssue>;

// The range of an input or of the tempo as a modulation source, raw (clamped to its declared range) and
// normalised.
struct SourceRange
{
    double lo = 0.0;
    double hi = 0.0;
    double normalized_lo = 0.0;
    double normalized_hi = 0.0;

    friend bool operator==(const SourceRange&, const SourceRange&) = default;
};

// An input when the clip has it, a modulator when its patch has it, the tempo always.
bool holds_source(const document::clip::Clip& clip, const document::Source& source);

// None for a modulator, an input without a Number value or without a numeric declaration, and a Flag tempo.
std::optional<SourceRange> source_range(const InputValues& inputs, const ResolvedValue& tempo,
                                        const document::clip::Clip& clip, const document::Source& source);

// A binding of the clip `clip_id` evaluated in the given inputs and tempo; a new Varying key draws `serial`
// and counts it on. `path` is the target, named only in a new Varying key.
ResolvedOrIssue resolve_binding_range(const document::ClipId& clip_id, const document::clip::Clip& clip,
                                      const InputValues& inputs, const ResolvedValue& tempo,
                                      const ValueBinding& binding, const document::InputPath& path,
                                      std::uint32_t& serial);

// A core input of the clip's own core: the recorded issue first, else its binding resolved in `context`.
ResolvedOrIssue resolve_core_input(const document::ClipId& clip_id, const document::clip::Clip& clip,
                                   const InputContext& context, const document::CoreInputId& input,
                                   const BindingIssues& issues, std::uint32_t& serial);

// A bool core input: the recorded issue first, else what is known of its binding.
base::Result<Reach, document::DocumentIssue> resolve_core_flag(const document::clip::Clip& clip,
                                                               const InputValues& inputs,
                                                               const document::CoreInputId& input,
                                                               const BindingIssues& issues);

} // namespace corvane::build::timing
