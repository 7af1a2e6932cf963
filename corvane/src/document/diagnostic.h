#pragma once
// The whole-document validation's findings: one record per fault with its kind's fields, the severity and
// location of each kind, the order a validation result is sorted in, and the per-clip index through which
// the build's issues find the finding that explains them. Plain values and pure functions; any thread that
// holds the result.

#include "corvane/src/document/clip/mixer/analysis.h"
#include "corvane/src/document/document_issue.h"
#include "corvane/src/document/input_path.h"
#include "corvane/src/document/source.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/src/document/value_kind.h"
#include "wobrix/src/io/stream/pool/mismatch.h"

#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace corvane::document
{

enum class Severity : std::uint8_t
{
    error = 0,
    warning = 1,
};

// "error", "warning".
std::string_view wire_name(Severity severity) noexcept;

// Where a finding points.
struct DiagnosticLocation
{
    struct Document
    {
        friend bool operator==(const Document&, const Document&) = default;
    };
    struct Clip
    {
        ClipId clip;
        friend bool operator==(const Clip&, const Clip&) = default;
    };
    struct Clips
    {
        std::vector<ClipId> clips;
        friend bool operator==(const Clips&, const Clips&) = default;
    };
    struct Instance
    {
        ClipId clip;
        InstanceId instance;
        friend bool operator==(const Instance&, const Instance&) = default;
    };
    struct Channel
    {
        ClipId clip;
        ChannelId channel;
        friend bool operator==(const Channel&, const Channel&) = default;
    };
    struct ChannelStep
    {
        ClipId clip;
        ChannelId channel;
        StepId step;
        friend bool operator==(const ChannelStep&, const ChannelStep&) = default;
    };

    // In this order; the order of findings compares the variant first.
    std::variant<Document, Clip, Clips, Instance, Channel, ChannelStep> value;

    friend bool operator==(const DiagnosticLocation&, const DiagnosticLocation&) = default;
};

// "document", "clip", "clips", "instance", "channel", "channel_step".
std::string_view wire_name(const DiagnosticLocation& location) noexcept;

// Kind numbers are stable: the index of the variant.
enum class DiagnosticKind : std::uint8_t
{
    dangling_instance_ref = 0,
    dangling_tree_placement,
    channel_type_error,
    dangling_source,
    dangling_channel_source,
    mixer_send_cycle,
    channel_input_type_mismatch,
    missing_asset,
    clip_range_past_asset_end,
    missing_asset_file,
    unopenable_asset_file,
    unreadable_asset_file,
    asset_file_shape_mismatch,
    changed_asset_file,
    dependency_cycle,
    unavailable,
    public_clip_unnamed,
    public_clip_outputs_notes,
    input_base_span_exceeds_target,
    stored_value_out_of_span,
    source_type_mismatch,
    mapping_shape_mismatch,
    stored_value_kind_mismatch,
    stored_value_missing,
};

inline constexpr std::size_t diagnostic_kind_count = 24;

// "dangling_instance_ref", "dangling_tree_placement", … as the answer protocol writes the kind.
std::string_view wire_name(DiagnosticKind kind) noexcept;

// One finding of the validation. Every kind but DependencyCycle names the clip it concerns.
struct Diagnostic
{
    struct DanglingInstanceRef
    {
        ClipId clip; // holds the instance
        InstanceId instance;
        ClipId missing; // the clip the instance plays, which the document does not hold
        friend bool operator==(const DanglingInstanceRef&, const DanglingInstanceRef&) = default;
    };
    struct DanglingTreePlacement
    {
        ClipId clip; // placed in the tree, not held by the document
        friend bool operator==(const DanglingTreePlacement&, const DanglingTreePlacement&) = default;
    };
    struct ChannelTypeError
    {
        ClipId clip;
        ChannelId channel;
        clip::mixer::ChannelTypeError error;
        friend bool operator==(const ChannelTypeError&, const ChannelTypeError&) = default;
    };
    struct DanglingSource
    {
        ClipId clip;
        Source source;
        friend bool operator==(const DanglingSource&, const DanglingSource&) = default;
    };
    struct DanglingChannelSource
    {
        ClipId clip;
        ChannelId channel; // fed by a routed source that does not resolve
        friend bool operator==(const DanglingChannelSource&, const DanglingChannelSource&) = default;
    };
    struct MixerSendCycle
    {
        ClipId clip;
        ChannelId channel;
        friend bool operator==(const MixerSendCycle&, const MixerSendCycle&) = default;
    };
    struct ChannelInputTypeMismatch
    {
        ClipId clip;
        data_type::ChannelType found;
        data_type::ChannelType expected;
        ChannelId channel;
        friend bool operator==(const ChannelInputTypeMismatch&, const ChannelInputTypeMismatch&) = default;
    };
    struct MissingAsset
    {
        ClipId clip;
        AssetId asset;
        friend bool operator==(const MissingAsset&, const MissingAsset&) = default;
    };
    struct ClipRangePastAssetEnd
    {
        ClipId clip;
        AssetId asset;
        std::int64_t end = 0;     // the tail end of the audio core's range
        std::uint64_t frames = 0; // the asset's frame count
        friend bool operator==(const ClipRangePastAssetEnd&, const ClipRangePastAssetEnd&) = default;
    };
    struct MissingAssetFile
    {
        ClipId clip;
        AssetId asset;
        std::string path; // as the registry entry records it
        friend bool operator==(const MissingAssetFile&, const MissingAssetFile&) = default;
    };
    struct UnopenableAssetFile
    {
        ClipId clip;
        AssetId asset;
        std::string path;
        std::string reason; // the I/O error's text
        friend bool operator==(const UnopenableAssetFile&, const UnopenableAssetFile&) = default;
    };
    struct UnreadableAssetFile
    {
        ClipId clip;
        AssetId asset;
        std::string path;
        std::string reason; // the reader's error text
        friend bool operator==(const UnreadableAssetFile&, const UnreadableAssetFile&) = default;
    };
    struct AssetFileShapeMismatch
    {
        ClipId clip;
        AssetId asset;
        std::string path;
        wobrix::io::stream::pool::AssetShapeMismatch mismatch;
        friend bool operator==(const AssetFileShapeMismatch&, const AssetFileShapeMismatch&) = default;
    };
    struct ChangedAssetFile
    {
        ClipId clip;
        AssetId asset;
        std::string path;
        friend bool operator==(const ChangedAssetFile&, const ChangedAssetFile&) = default;
    };
    struct DependencyCycle
    {
        std::vector<ClipId> members; // ascending
        friend bool operator==(const DependencyCycle&, const DependencyCycle&) = default;
    };
    struct Unavailable
    {
        ClipId clip;
        std::vector<ClipId> because; // ascending: the excluded clips it depends on
        friend bool operator==(const Unavailable&, const Unavailable&) = default;
    };
    struct PublicClipUnnamed
    {
        ClipId clip;
        friend bool operator==(const PublicClipUnnamed&, const PublicClipUnnamed&) = default;
    };
    struct PublicClipOutputsNotes
    {
        ClipId clip;
        friend bool operator==(const PublicClipOutputsNotes&, const PublicClipOutputsNotes&) = default;
    };
    struct InputBaseSpanExceedsTarget
    {
        ClipId clip;
        ClipInputId base;
        InputPath target; // a core input, instance input or instance context
        friend bool operator==(const InputBaseSpanExceedsTarget&,
                               const InputBaseSpanExceedsTarget&) = default;
    };
    struct StoredValueOutOfSpan
    {
        ClipId clip;
        InputPath target;
        friend bool operator==(const StoredValueOutOfSpan&, const StoredValueOutOfSpan&) = default;
    };
    struct SourceTypeMismatch
    {
        ClipId clip;
        InputPath target;
        Source source;
        ValueKind found;    // what the source delivers
        ValueKind expected; // what the target takes
        SourceRole role;
        friend bool operator==(const SourceTypeMismatch&, const SourceTypeMismatch&) = default;
    };
    struct MappingShapeMismatch
    {
        ClipId clip;
        InputPath target;
        Source source;
        ValueKind expected;
        friend bool operator==(const MappingShapeMismatch&, const MappingShapeMismatch&) = default;
    };
    struct StoredValueKindMismatch
    {
        ClipId clip;
        StoredValueTarget target;
        ValueKind found;
        ValueKind expected;
        friend bool operator==(const StoredValueKindMismatch&, const StoredValueKindMismatch&) = default;
    };
    struct StoredValueMissing
    {
        ClipId clip;
        CoreInputId input; // the core input without a value
        friend bool operator==(const StoredValueMissing&, const StoredValueMissing&) = default;
    };

    using Value = std::variant<DanglingInstanceRef, DanglingTreePlacement, ChannelTypeError, DanglingSource,
                               DanglingChannelSource, MixerSendCycle, ChannelInputTypeMismatch, MissingAsset,
                               ClipRangePastAssetEnd, MissingAssetFile, UnopenableAssetFile,
                               UnreadableAssetFile, AssetFileShapeMismatch, ChangedAssetFile, DependencyCycle,
                               Unavailable, PublicClipUnnamed, PublicClipOutputsNotes,
                               InputBaseSpanExceedsTarget, StoredValueOutOfSpan, SourceTypeMismatch,
                               MappingShapeMismatch, StoredValueKindMismatch, StoredValueMissing>;

    template <class Kind>
    requires std::is_constructible_v<Value, Kind&&> Diagnostic(Kind&& kind) : value(std::forward<Kind>(kind))
    {
    }
    // The variant's members are built out of line: each use of a 24-way variant costs.
    Diagnostic(const Diagnostic&);
    Diagnostic(Diagnostic&&) noexcept;
    Diagnostic& operator=(const Diagnostic&);
    Diagnostic& operator=(Diagnostic&&) noexcept;
    ~Diagnostic();

    Value value;

    DiagnosticKind kind() const noexcept { return static_cast<DiagnosticKind>(value.index()); }

    // Warnings are kinds 16, 17, 18, 19 and 23; every other kind is an error.
    static Severity severity(DiagnosticKind kind) noexcept;
    Severity severity() const noexcept { return severity(kind()); }

    // A Clips location holds its own copy of the members.
    DiagnosticLocation location() const;
    // Compares the locations alone: variant first, then the identifiers field by field by their bytes, a
    // list element by element with a prefix first.
    static std::weak_ordering location_order(const Diagnostic& a, const Diagnostic& b);

    friend bool operator==(const Diagnostic& a, const Diagnostic& b) noexcept;
};

// The errors of one validation result by the clips their locations name, in result order. Borrows the
// result, which must outlive it.
class DiagnosticIndex
{
public:
    // The first finding listed under `clip` that explains `issue`; none when there is none.
    const Diagnostic* explaining(ClipId clip, const DocumentIssue& issue) const;

    const std::vector<const Diagnostic*>* of_clip(ClipId clip) const;

private:
    friend DiagnosticIndex index_diagnostics_by_clip(std::span<const Diagnostic> result);

    std::unordered_map<ClipId, std::vector<const Diagnostic*>> by_clip_;
};

// Warnings are not indexed; a cycle is listed under each of its members.
DiagnosticIndex index_diagnostics_by_clip(std::span<const Diagnostic> result);

} // namespace corvane::document
