// Equality and debug texts of document issues.

#include "corvane/src/document/document_issue.h"

#include "corvane/src/document/debug_text.h"

namespace corvane::document
{

namespace
{

using Issue = DocumentIssue;

// Turns an issue into debug text according to the alternative its variant holds. write_debug
// visits the value, and overload resolution picks the write_variant for that alternative, so an
// alternative added without an overload does not compile. Alternatives with named fields are
// written as records, those wrapping a single source or asset as tuples, and the cycle, which has
// no fields, as a bare name.
void write_variant(DebugWriter& writer, const Issue::DependencyCycle&)
{
    writer.unit("DependencyCycle");
}
void write_variant(DebugWriter& writer, const Issue::DanglingInstanceRef& issue)
{
    writer.record("DanglingInstanceRef").field("instance", issue.instance).finish();
}
void write_variant(DebugWriter& writer, const Issue::ChannelType& issue)
{
    writer.record("ChannelType").field("channel", issue.channel).finish();
}
// The found and expected types are not in the text because the issue does not carry them; the
// Diagnostic of the same name does.
void write_variant(DebugWriter& writer, const Issue::ChannelInputTypeMismatch& issue)
{
    writer.record("ChannelInputTypeMismatch").field("channel", issue.channel).finish();
}
void write_variant(DebugWriter& writer, const Issue::DanglingSource& issue)
{
    writer.tuple("DanglingSource").field(issue.source).finish();
}
void write_variant(DebugWriter& writer, const Issue::DanglingChannelSource& issue)
{
    writer.record("DanglingChannelSource").field("channel", issue.channel).finish();
}
void write_variant(DebugWriter& writer, const Issue::MixerSendCycle& issue)
{
    writer.record("MixerSendCycle").field("channel", issue.channel).finish();
}
// The role is written too, since two issues with the same target and source but different roles
// are unequal.
void write_variant(DebugWriter& writer, const Issue::SourceTypeMismatch& issue)
{
    writer.record("SourceTypeMismatch")
        .field("target", issue.target)
        .field("source", issue.source)
        .field("role", issue.role)
        .finish();
}
void write_variant(DebugWriter& writer, const Issue::MappingShapeMismatch& issue)
{
    writer.record("MappingShapeMismatch")
        .field("target", issue.target)
        .field("source", issue.source)
        .finish();
}
void write_variant(DebugWriter& writer, const Issue::StoredValueKindMismatch& issue)
{
    writer.record("StoredValueKindMismatch").field("target", issue.target).finish();
}
void write_variant(DebugWriter& writer, const Issue::MissingAsset& issue)
{
    writer.tuple("MissingAsset").field(issue.asset).finish();
}
// Only the asset identifies this cause; the range end and the frame count are in the matching
// Diagnostic.
void write_variant(DebugWriter& writer, const Issue::ClipRangePastAssetEnd& issue)
{
    writer.tuple("ClipRangePastAssetEnd").field(issue.asset).finish();
}

} // namespace

// The variant compares the held alternative first and its fields second: MissingAsset and
// ClipRangePastAssetEnd for the same asset differ, while two DependencyCycle issues are equal.
bool operator==(const DocumentIssue& a, const DocumentIssue& b) noexcept
{
    return a.value == b.value;
}

void write_debug(DebugWriter& writer, const DocumentIssue& issue)
{
    std::visit([&](const auto& variant) { write_variant(writer, variant); }, issue.value);
}

} // namespace corvane::document
