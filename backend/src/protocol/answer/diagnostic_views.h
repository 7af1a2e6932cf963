#pragma once
// What is wrong with a project and which asset files the engine cannot use: the validation's findings, each
// written from the model's own record (severity, location and kind under their wire names), the engine's
// asset load failures and the assets whose last file scan failed. Writers keep no state. Any thread.

#include "base/src/json/writer.h"
#include "corvane/src/document/clip/mixer/analysis.h"
#include "corvane/src/document/diagnostic.h"
#include "corvane/src/document/input_path.h"
#include "corvane/src/document/source.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/src/run/load_failures.h"

#include <optional>
#include <span>
#include <string_view>

namespace backend::protocol::answer
{

// One asset the engine cannot load, with the clips left silent: the engine's own entry, written asset, path,
// cause, clips.
using AssetCheckFailure = corvane::run::AssetLoadFailure;

// {"severity":…,"location":{…},"kind":{…}}.
void serialize_diagnostic(base::json::Writer& writer, const corvane::document::Diagnostic& diagnostic);
// "diagnostics": the findings in the order given.
void serialize_diagnostics(base::json::Writer& writer,
                           std::span<const corvane::document::Diagnostic> diagnostics);
// "because": the finding that explains an unknown value, or null.
void serialize_because_field(base::json::Writer& writer,
                             const std::optional<corvane::document::Diagnostic>& because);
// "location": {"type":…} and the location's identifiers.
void serialize_location_field(base::json::Writer& writer,
                              const corvane::document::DiagnosticLocation& location);

// The caller's key ("load_failures", "failures"): the failures in the order given; a cause carries "reason"
// only for the kinds that have one.
void serialize_asset_check_failure(base::json::Writer& writer, base::json::Key key,
                                   std::span<const AssetCheckFailure> failures);
// Whether a failure of this kind carries the underlying error's text as its cause's reason.
bool load_failure_has_reason(corvane::run::LoadFailureKind kind) noexcept;
// "assets": the identifiers of the assets whose last scan failed, in the order given.
void serialize_failed_asset_scans(base::json::Writer& writer,
                                  std::span<const corvane::document::AssetId> assets);

// Member writers of the findings' kinds.
// "role": "base" or "modulation".
void serialize_role_field(base::json::Writer& writer, corvane::document::SourceRole role);
// "source": the source in its request form.
void serialize_source_field(base::json::Writer& writer, const corvane::document::Source& source);
// "target": a stored value's place, tagged "core_input", "instance_input" or "instance_context".
void serialize_value_target_field(base::json::Writer& writer,
                                  const corvane::document::StoredValueTarget& target);
// "error": {"step":…,"device":…,"input":…,"kind":"unsupported_input"|"bypassed_type_change"}.
void serialize_channel_type_error_field(base::json::Writer& writer,
                                        const corvane::document::clip::mixer::ChannelTypeError& error);

} // namespace backend::protocol::answer
