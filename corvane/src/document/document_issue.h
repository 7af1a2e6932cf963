#pragma once
// The build's cause for a clip whose extent it cannot determine; the validation's findings report the same
// causes. Plain value; it names no clip, the build's error carries the clip beside it.

#include "corvane/src/document/input_path.h"
#include "corvane/src/document/source.h"
#include "corvane/src/document/uuid_id.h"

#include <variant>

namespace corvane::document
{

struct Diagnostic;

struct DocumentIssue
{
    struct DependencyCycle
    {
        friend bool operator==(const DependencyCycle&, const DependencyCycle&) = default;
    };
    struct DanglingInstanceRef
    {
        InstanceId instance;
        friend bool operator==(const DanglingInstanceRef&, const DanglingInstanceRef&) = default;
    };
    struct ChannelType
    {
        ChannelId channel;
        friend bool operator==(const ChannelType&, const ChannelType&) = default;
    };
    struct ChannelInputTypeMismatch
    {
        ChannelId channel;
        friend bool operator==(const ChannelInputTypeMismatch&, const ChannelInputTypeMismatch&) = default;
    };
    struct DanglingSource
    {
        Source source;
        friend bool operator==(const DanglingSource&, const DanglingSource&) = default;
    };
    struct DanglingChannelSource
    {
        ChannelId channel;
        friend bool operator==(const DanglingChannelSource&, const DanglingChannelSource&) = default;
    };
    struct MixerSendCycle
    {
        ChannelId channel;
        friend bool operator==(const MixerSendCycle&, const MixerSendCycle&) = default;
    };
    struct SourceTypeMismatch
    {
        InputPath target;
        Source source;
        SourceRole role;
        friend bool operator==(const SourceTypeMismatch&, const SourceTypeMismatch&) = default;
    };
    struct MappingShapeMismatch
    {
        InputPath target;
        Source source;
        friend bool operator==(const MappingShapeMismatch&, const MappingShapeMismatch&) = default;
    };
    struct StoredValueKindMismatch
    {
        StoredValueTarget target;
        friend bool operator==(const StoredValueKindMismatch&, const StoredValueKindMismatch&) = default;
    };
    struct MissingAsset
    {
        AssetId asset;
        friend bool operator==(const MissingAsset&, const MissingAsset&) = default;
    };
    struct ClipRangePastAssetEnd
    {
        AssetId asset;
        friend bool operator==(const ClipRangePastAssetEnd&, const ClipRangePastAssetEnd&) = default;
    };

    std::variant<DependencyCycle, DanglingInstanceRef, ChannelType, ChannelInputTypeMismatch, DanglingSource,
                 DanglingChannelSource, MixerSendCycle, SourceTypeMismatch, MappingShapeMismatch,
                 StoredValueKindMismatch, MissingAsset, ClipRangePastAssetEnd>
        value;

    // Whether the finding reports this cause: the corresponding kind with the issue's fields equal. The clip
    // is not compared; the caller picks candidates by clip.
    bool explains(const Diagnostic& diagnostic) const;

    friend bool operator==(const DocumentIssue& a, const DocumentIssue& b) noexcept;
};

// The variant and field names: "DependencyCycle", "DanglingInstanceRef { instance: InstanceId(…) }",
// "DanglingSource(Input(…))", "MissingAsset(AssetId(…))", ….
void write_debug(DebugWriter& writer, const DocumentIssue& issue);

} // namespace corvane::document
