// The findings and asset failure writers: the model's records written member by member in the order the front
// end reads them, which is not always the order the records hold them in.

#include "backend/src/protocol/answer/diagnostic_views.h"

#include "backend/src/protocol/answer/members.h"
#include "backend/src/protocol/answer/mixer_views.h"
#include "backend/src/protocol/answer/value_views.h"
#include "base/src/json/io.h"

#include <variant>

namespace backend::protocol::answer
{

namespace
{

using corvane::document::Diagnostic;
using corvane::document::DiagnosticLocation;

// Adds one member to an object the caller has already opened. Locations and kinds both go through
// here, so the clip identifier has the same key in either place.
void serialize_finding_clip(base::json::Writer& writer, const corvane::document::ClipId& clip)
{
    serialize_uuid_field(writer, "clip", clip.uuid);
}

// "clip", "asset" and "path": the members every asset file finding begins with.
template <class Finding> void serialize_asset_file_finding(base::json::Writer& writer, const Finding& finding)
{
    serialize_finding_clip(writer, finding.clip);
    serialize_asset_field(writer, finding.asset);
    serialize_text_field(writer, "path", finding.path);
}

// Visitor for the location variant. It runs inside the "location" object after "type" has been
// written, so an overload adds bare members and opens no object of its own. There is no catch-all
// overload, so a new alternative in the variant needs one here before std::visit compiles.
struct DiagnosticLocationMembers
{
    base::json::Writer& writer;

    // A document-wide location has no identifiers, so its object ends up holding just "type".
    void operator()(const DiagnosticLocation::Document&) const {}
    void operator()(const DiagnosticLocation::Clip& at) const { serialize_finding_clip(writer, at.clip); }
    void operator()(const DiagnosticLocation::Clips& at) const
    {
        // The key is the plural "clips" and its value is a list, so a reader has to look at "type"
        // before expecting a "clip" member.
        serialize_id_list_field(writer, "clips", at.clips);
    }
    void operator()(const DiagnosticLocation::Instance& at) const
    {
        serialize_finding_clip(writer, at.clip);
        serialize_uuid_field(writer, "instance", at.instance.uuid);
    }
    void operator()(const DiagnosticLocation::Channel& at) const
    {
        serialize_finding_clip(writer, at.clip);
        serialize_channel_field(writer, at.channel);
    }
    void operator()(const DiagnosticLocation::ChannelStep& at) const
    {
        serialize_finding_clip(writer, at.clip);
        serialize_channel_field(writer, at.channel);
        serialize_step_field(writer, at.step);
    }
};

// The members after "type" of each kind; the model keeps some in another order, and two facts (the range's
// end and the asset's frame count past it) stay out of the written form.
struct DiagnosticKindMembers
{
    // Held by reference, which lets the const overloads write through it. The visitor is built as
    // a temporary for a single std::visit call and must not outlive the caller's writer.
    base::json::Writer& writer;

    void operator()(const Diagnostic::DanglingInstanceRef& k) const
    {
        serialize_finding_clip(writer, k.clip);
        serialize_uuid_field(writer, "instance", k.instance.uuid);
        serialize_uuid_field(writer, "missing", k.missing.uuid);
    }
    void operator()(const Diagnostic::DanglingTreePlacement& k) const
    {
        serialize_finding_clip(writer, k.clip);
    }
    void operator()(const Diagnostic::ChannelTypeError& k) const
    {
        serialize_finding_clip(writer, k.clip);
        serialize_channel_field(writer, k.channel);
        serialize_channel_type_error_field(writer, k.error);
    }
    void operator()(const Diagnostic::DanglingSource& k) const
    {
        serialize_finding_clip(writer, k.clip);
        serialize_source_field(writer, k.source);
    }
    // This kind and the mixer cycle below write the same two members, so "type" alone tells them
    // apart in the output.
    void operator()(const Diagnostic::DanglingChannelSource& k) const { clip_and_channel(k); }
    void operator()(const Diagnostic::MixerSendCycle& k) const { clip_and_channel(k); }
    void operator()(const Diagnostic::ChannelInputTypeMismatch& k) const
    {
        clip_and_channel(k);
        serialize_channel_type_field(writer, "found", k.found);
        // "found" goes out before "expected" here and in the other mismatch kinds that carry both.
        serialize_channel_type_field(writer, "expected", k.expected);
    }
    void operator()(const Diagnostic::MissingAsset& k) const { clip_and_asset(k); }
    // Written exactly like a missing asset: the clip and the asset, with "type" marking the
    // difference.
    void operator()(const Diagnostic::ClipRangePastAssetEnd& k) const { clip_and_asset(k); }
    void operator()(const Diagnostic::MissingAssetFile& k) const { serialize_asset_file_finding(writer, k); }
    void operator()(const Diagnostic::UnopenableAssetFile& k) const
    {
        serialize_asset_file_finding(writer, k);
        serialize_text_field(writer, "reason", k.reason);
    }
    void operator()(const Diagnostic::UnreadableAssetFile& k) const
    {
        serialize_asset_file_finding(writer, k);
        serialize_text_field(writer, "reason", k.reason);
    }
    void operator()(const Diagnostic::AssetFileShapeMismatch& k) const
    {
        serialize_asset_file_finding(writer, k);
        // The two kinds above pass on a stored reason, while this one renders its text from the
        // mismatch record. All three use the key "reason", so a reader can handle them alike.
        serialize_text_field(writer, "reason", k.mismatch.text());
    }
    void operator()(const Diagnostic::ChangedAssetFile& k) const { serialize_asset_file_finding(writer, k); }
    void operator()(const Diagnostic::DependencyCycle& k) const
    {
        // A cycle belongs to no single clip, so this kind has no "clip" member, and the list of
        // identifiers is all that follows "type".
        serialize_id_list_field(writer, "members", k.members);
    }
    void operator()(const Diagnostic::Unavailable& k) const
    {
        serialize_finding_clip(writer, k.clip);
        serialize_id_list_field(writer, "because", k.because);
    }
    void operator()(const Diagnostic::PublicClipUnnamed& k) const { serialize_finding_clip(writer, k.clip); }
    void operator()(const Diagnostic::PublicClipOutputsNotes& k) const
    {
        serialize_finding_clip(writer, k.clip);
    }
    // The target holds a core input, an instance input or an instance context, whose input path form is the
    // stored value target's form.
    void operator()(const Diagnostic::InputBaseSpanExceedsTarget& k) const
    {
        serialize_finding_clip(writer, k.clip);
        serialize_target_field(writer, k.target);
        serialize_uuid_field(writer, "base", k.base.uuid);
    }
    void operator()(const Diagnostic::StoredValueOutOfSpan& k) const
    {
        serialize_finding_clip(writer, k.clip);
        serialize_target_field(writer, k.target);
    }
    void operator()(const Diagnostic::SourceTypeMismatch& k) const
    {
        serialize_finding_clip(writer, k.clip);
        serialize_target_field(writer, k.target);
        serialize_source_field(writer, k.source);
        serialize_role_field(writer, k.role);
        serialize_input_kind_field(writer, "found", k.found);
        serialize_input_kind_field(writer, "expected", k.expected);
    }
    void operator()(const Diagnostic::MappingShapeMismatch& k) const
    {
        serialize_finding_clip(writer, k.clip);
        serialize_target_field(writer, k.target);
        serialize_source_field(writer, k.source);
        // Unlike the kind and type mismatches, this one writes no "found" member, just the shape
        // that was expected.
        serialize_input_kind_field(writer, "expected", k.expected);
    }
    void operator()(const Diagnostic::StoredValueKindMismatch& k) const
    {
        serialize_finding_clip(writer, k.clip);
        // The one kind whose target goes through serialize_value_target_field, which writes an
        // object with its own "type" tag. The other kinds with a target call
        // serialize_target_field.
        serialize_value_target_field(writer, k.target);
        serialize_input_kind_field(writer, "found", k.found);
        serialize_input_kind_field(writer, "expected", k.expected);
    }
    void operator()(const Diagnostic::StoredValueMissing& k) const
    {
        serialize_finding_clip(writer, k.clip);
        serialize_input_text_field(writer, k.input.view());
    }

private:
    // Accepts any finding that has both a clip and a channel field. Overloads that need more
    // members call it first and then append theirs, as ChannelInputTypeMismatch does.
    template <class Finding> void clip_and_channel(const Finding& k) const
    {
        serialize_finding_clip(writer, k.clip);
        serialize_channel_field(writer, k.channel);
    }
    template <class Finding> void clip_and_asset(const Finding& k) const
    {
        serialize_finding_clip(writer, k.clip);
        serialize_asset_field(writer, k.asset);
    }
};

// Visitor for a stored value's target. Unlike the location and kind visitors it writes "type"
// itself, because serialize_value_target_field opens the object and adds nothing before the visit.
// An instance input comes out as {"type":"instance_input","instance":…,"input":…}, and a new
// overload has to begin with its own tag.
struct StoredValueTargetMembers
{
    base::json::Writer& writer;

    void operator()(const corvane::document::StoredValueTarget::Core& target) const
    {
        serialize_text_field(writer, "type", "core_input");
        serialize_input_text_field(writer, target.input.view());
    }
    void operator()(const corvane::document::StoredValueTarget::Instance& target) const
    {
        serialize_text_field(writer, "type", "instance_input");
        serialize_uuid_field(writer, "instance", target.instance.uuid);
        serialize_uuid_field(writer, "input", target.input.uuid);
    }
    void operator()(const corvane::document::StoredValueTarget::InstanceContext& target) const
    {
        serialize_text_field(writer, "type", "instance_context");
        serialize_uuid_field(writer, "instance", target.instance.uuid);
        writer.key("context");
        base::json::write_value(writer, target.context);
    }
};

// Writes the "cause" member in one of three shapes. An unreadable file with a text gives
// {"type":…,"reason":"…"}, the same kind without a text gives {"type":…,"reason":null}, and a kind
// that load_failure_has_reason rejects gives {"type":…} alone.
void serialize_load_failure_cause(base::json::Writer& writer, const corvane::run::LoadFailureCause& cause)
{
    writer.key("cause");
    writer.begin_object();
    serialize_text_field(writer, "type", wire_name(cause.kind));
    // The kind decides whether the member appears, not the presence of a text. A reason stored on
    // any other kind is therefore left out of the output.
    if (load_failure_has_reason(cause.kind))
    {
        writer.key("reason");
        if (cause.reason)
            writer.string(*cause.reason);
        else
            writer.null_value();
    }
    writer.end_object();
}

} // namespace

// Writes a whole object rather than a member, so it fits both as an array element in
// serialize_diagnostics and as the value after a key in serialize_because_field. A MissingAsset
// finding ends with "kind":{"type":…,"clip":…,"asset":…}.
void serialize_diagnostic(base::json::Writer& writer, const Diagnostic& diagnostic)
{
    writer.begin_object();
    serialize_text_field(writer, "severity", wire_name(diagnostic.severity()));
    serialize_location_field(writer, diagnostic.location());
    writer.key("kind");
    writer.begin_object();
    serialize_text_field(writer, "type", wire_name(diagnostic.kind()));
    // The "kind" object is still open here, so the visitor's members land beside "type". The two
    // end_object calls that follow close "kind" first and then the finding.
    std::visit(DiagnosticKindMembers{writer}, diagnostic.value);
    writer.end_object();
    writer.end_object();
}

// Adds a member, so the caller must have an object open. With no findings the key is still
// written, with an empty array.
void serialize_diagnostics(base::json::Writer& writer, std::span<const Diagnostic> diagnostics)
{
    writer.key("diagnostics");
    writer.begin_array();
    for (const Diagnostic& diagnostic : diagnostics)
        serialize_diagnostic(writer, diagnostic);
    writer.end_array();
}

// An empty optional is written as an explicit null, so the key is present in either case.
void serialize_because_field(base::json::Writer& writer, const std::optional<Diagnostic>& because)
{
    writer.key("because");
    if (because)
        serialize_diagnostic(writer, *because);
    else
        writer.null_value();
}

void serialize_location_field(base::json::Writer& writer, const DiagnosticLocation& location)
{
    writer.key("location");
    writer.begin_object();
    // The tag comes from the location itself and must match the alternative visited next, since a
    // reader uses it to know which identifiers follow.
    serialize_text_field(writer, "type", wire_name(location));
    std::visit(DiagnosticLocationMembers{writer}, location.value);
    writer.end_object();
}

// The key is a parameter because the same list appears under different names. An empty span still
// gives the key with an empty array.
void serialize_asset_check_failure(base::json::Writer& writer, base::json::Key key,
                                   std::span<const AssetCheckFailure> failures)
{
    writer.key(key);
    writer.begin_array();
    for (const AssetCheckFailure& failure : failures)
    {
        writer.begin_object();
        serialize_asset_field(writer, failure.asset);
        serialize_text_field(writer, "path", failure.path);
        serialize_load_failure_cause(writer, failure.cause);
        serialize_id_list_field(writer, "clips", failure.clips);
        writer.end_object();
    }
    writer.end_array();
}

void serialize_failed_asset_scans(base::json::Writer& writer,
                                  std::span<const corvane::document::AssetId> assets)
{
    serialize_id_list_field(writer, "assets", assets);
}

void serialize_role_field(base::json::Writer& writer, corvane::document::SourceRole role)
{
    // Any role other than base is written as "modulation", so a further enumerator would need its
    // own branch here.
    serialize_text_field(writer, "role", role == corvane::document::SourceRole::base ? "base" : "modulation");
}

void serialize_source_field(base::json::Writer& writer, const corvane::document::Source& source)
{
    writer.key("source");
    serialize_source(writer, source);
}

void serialize_value_target_field(base::json::Writer& writer,
                                  const corvane::document::StoredValueTarget& target)
{
    writer.key("target");
    writer.begin_object();
    std::visit(StoredValueTargetMembers{writer}, target.value);
    writer.end_object();
}

// Opens its own nested object under "error", which keeps this "kind" separate from the finding's
// "kind" that encloses it.
void serialize_channel_type_error_field(base::json::Writer& writer,
                                        const corvane::document::clip::mixer::ChannelTypeError& error)
{
    using corvane::document::clip::mixer::ChannelTypeErrorKind;
    writer.key("error");
    writer.begin_object();
    serialize_step_field(writer, error.step);
    writer.key("device");
    serialize_device_kind(writer, error.device);
    // The record calls this field type, but it goes out as "input".
    serialize_channel_type_field(writer, "input", error.type);
    // A two-way choice: whatever is not unsupported_input is written as "bypassed_type_change".
    serialize_text_field(writer, "kind",
                         error.kind == ChannelTypeErrorKind::unsupported_input ? "unsupported_input"
                                                                               : "bypassed_type_change");
    writer.end_object();
}

// Lists the kinds that do carry a reason, so a newly added kind returns false and its cause is
// written without "reason" until it is named here.
bool load_failure_has_reason(corvane::run::LoadFailureKind kind) noexcept
{
    using corvane::run::LoadFailureKind;
    return kind == LoadFailureKind::unopenable || kind == LoadFailureKind::unreadable ||
           kind == LoadFailureKind::undecodable || kind == LoadFailureKind::shape_mismatch;
}

} // namespace backend::protocol::answer
