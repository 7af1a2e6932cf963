// The texts and debug texts of mutation refusals.

#include "backend/src/workspace/project/mutation_error.h"

#include "base/src/overloaded.h"
#include "corvane/src/document/debug_text.h"

namespace backend::workspace::project
{

namespace
{

using E = MutationError;

} // namespace

std::string paste_breaks_chain_text(const cd::clip::mixer::ChannelTypeError& error)
{
    std::string device(cd::clip::mixer::device::variant_name(error.device));
    std::string type(error.type.text());
    if (error.kind == cd::clip::mixer::ChannelTypeErrorKind::unsupported_input)
        return "Pasting here would hand " + device + " " + type + ", which it does not accept.";
    return "Pasting here would hand bypassed " + device + " " + type +
           ", which it does not pass through unchanged.";
}

std::string MutationError::user_message() const
{
    using cd::storage::io_failure_text;
    return std::visit(
        base::Overloaded{
            [](const E::ProjectNotSaved&) -> std::string
            { return "project must be saved before its assets can be imported or reloaded"; },
            [](const E::ImportAssetIo& e) { return "failed to import asset: " + io_failure_text(e.error); },
            [](const E::ReadAudioFile& e) { return "failed to read audio file: " + e.error.message(); },
            [](const E::ReloadAssetIo& e)
            { return "failed to reload " + e.path.text() + ": " + io_failure_text(e.source); },
            [](const E::UnknownAsset& e) { return "asset not found: " + e.asset.to_string(); },
            [](const E::DuplicateImport& e)
            { return "asset " + e.asset.to_string() + " is imported twice in one edit"; },
            [](const E::AudioBeyondFrameRange& e) { return "audio file is too long: " + e.range.message(); },
            [](const E::NotTransactable& e) { return e.what + " cannot appear inside a transaction"; },
            [](const E::UnknownClip& e) { return "clip not found: " + e.clip.to_string(); },
            [](const E::WrongClipKind& e) { return "clip is not a " + e.required; },
            [](const E::UnknownInstance& e) { return "instance not found: " + e.instance.to_string(); },
            [](const E::UnknownChannel& e) { return "channel not found: " + e.channel.to_string(); },
            [](const E::UnknownStep& e) { return "step not found: " + e.step.to_string(); },
            [](const E::UnaddressableId&) -> std::string
            { return "mutation names an id longer than the document can hold"; },
            [](const E::TreeMove& e) { return std::string(message(e.error)); },
            [](const E::UnknownTreeEntry&) -> std::string { return "entry not found in the clip tree"; },
            [](const E::MoveToParent& e) { return move_to_parent_refusal(e.refusal); },
            [](const E::Clipboard& e) { return e.error.message(); },
            [](const E::PasteIdCount& e)
            {
                return "the clipboard holds " + std::to_string(e.devices) + " devices, but the paste names " +
                       std::to_string(e.steps) + " step ids";
            },
            [](const E::PasteBreaksChain& e) { return paste_breaks_chain_text(e.error); },
            [](const E::Refused& e) { return e.error.message(); },
        },
        value);
}

std::optional<MutationError::Cause> MutationError::cause() const
{
    if (const auto* import = std::get_if<E::ImportAssetIo>(&value))
        return import->error;
    if (const auto* reload = std::get_if<E::ReloadAssetIo>(&value))
        return reload->source;
    if (const auto* read = std::get_if<E::ReadAudioFile>(&value))
        return read->error;
    if (const auto* range = std::get_if<E::AudioBeyondFrameRange>(&value))
        return range->range;
    if (const auto* refused = std::get_if<E::Refused>(&value))
        if (auto edit_cause = refused->error.cause())
            return *edit_cause;
    return std::nullopt;
}

void write_debug(cd::DebugWriter& writer, const MutationError& error)
{
    std::visit(
        base::Overloaded{
            [&](const E::ProjectNotSaved&) { writer.unit("ProjectNotSaved"); },
            [&](const E::ImportAssetIo& e) { writer.tuple("ImportAssetIo").field(e.error).finish(); },
            [&](const E::ReadAudioFile& e) { writer.tuple("ReadAudioFile").field(e.error).finish(); },
            [&](const E::ReloadAssetIo& e)
            { writer.record("ReloadAssetIo").field("path", e.path).field("source", e.source).finish(); },
            [&](const E::UnknownAsset& e) { writer.tuple("UnknownAsset").field(e.asset).finish(); },
            [&](const E::DuplicateImport& e) { writer.tuple("DuplicateImport").field(e.asset).finish(); },
            [&](const E::AudioBeyondFrameRange& e)
            { writer.tuple("AudioBeyondFrameRange").field(e.range).finish(); },
            [&](const E::NotTransactable& e)
            { writer.tuple("NotTransactable").field(std::string_view(e.what)).finish(); },
            [&](const E::UnknownClip& e) { writer.tuple("UnknownClip").field(e.clip).finish(); },
            [&](const E::WrongClipKind& e)
            { writer.tuple("WrongClipKind").field(std::string_view(e.required)).finish(); },
            [&](const E::UnknownInstance& e) { writer.tuple("UnknownInstance").field(e.instance).finish(); },
            [&](const E::UnknownChannel& e) { writer.tuple("UnknownChannel").field(e.channel).finish(); },
            [&](const E::UnknownStep& e) { writer.tuple("UnknownStep").field(e.step).finish(); },
            [&](const E::UnaddressableId&) { writer.unit("UnaddressableId"); },
            [&](const E::TreeMove& e) { writer.tuple("TreeMove").field(e.error).finish(); },
            [&](const E::UnknownTreeEntry&) { writer.unit("UnknownTreeEntry"); },
            [&](const E::MoveToParent& e) { writer.tuple("MoveToParent").field(e.refusal).finish(); },
            [&](const E::Clipboard& e) { writer.tuple("Clipboard").field(e.error).finish(); },
            [&](const E::PasteIdCount& e)
            { writer.record("PasteIdCount").field("devices", e.devices).field("steps", e.steps).finish(); },
            [&](const E::PasteBreaksChain& e) { writer.tuple("PasteBreaksChain").field(e.error).finish(); },
            [&](const E::Refused& e) { writer.tuple("Refused").field(e.error).finish(); },
        },
        error.value);
}

} // namespace backend::workspace::project
