// The texts of the load and save errors. Any thread; no state.

#include "corvane/src/document/storage/errors.h"
#include "base/src/overloaded.h"
#include "corvane/src/document/debug_text.h"

#include <type_traits>

namespace corvane::document::storage
{

namespace
{

using base::Overloaded;

// Opens the sentence of the errors that concern one clip; callers append text starting with a
// space.
std::string clip_text(const ClipId& clip)
{
    return "Clip " + clip.to_string();
}

std::string audio_file_text(const std::string& path)
{
    return "Audio file " + path;
}

} // namespace

// Zero in `os_error` means the system gave no number, so the suffix is left out instead of showing
// "(os error 0)".
std::string io_failure_text(const IoFailure& error)
{
    if (error.os_error == 0)
        return error.message;
    return error.message + " (os error " + std::to_string(error.os_error) + ")";
}

std::string DocumentLoadError::message() const
{
    using L = DocumentLoadError;
    // There is no catch-all among the handlers, so a variant alternative added without a text here
    // fails to compile. The handlers must also agree on one return type for the visit, which is
    // why a bare literal is wrapped in std::string.
    return std::visit(
        Overloaded{
            [](const L::Open& e) { return "Opening `" + e.file + "` failed: " + io_failure_text(e.error); },
            [](const L::Deserialize& e)
            { return "Deserializing `" + e.file + "` failed: " + e.error.message; },
            [](const L::NewerVersion& e)
            {
                // With found 15 and supported 14 this reads "Document format version 15 is newer
                // than the supported version 14", followed by the advice to update.
                return "Document format version " + std::to_string(e.found) +
                       " is newer than the supported version " + std::to_string(e.supported) +
                       "; update your Corvane runtime";
            },
            [](const L::NoVersion&)
            { return std::string("Document has no recognized integer `version` field"); },
            [](const L::BrokenClipTree& e) { return "The clip tree is broken: " + e.error.message(); },
            [](const L::InstancePlacement& e)
            {
                // One alternative covers two faults. `placed_twice` set means the instance is
                // played in several places; clear means the clip plays an instance it doesn't
                // hold. The parentheses are needed because + binds tighter than the conditional
                // operator.
                return clip_text(e.clip) + " plays instance " + e.instance.to_string() +
                       (e.placed_twice ? " in more than one place" : ", which it doesn't hold");
            },
            [](const L::ModulatedInputSetting& e)
            {
                return clip_text(e.clip) + " has a modulation connection into the `" + e.setting +
                       "` setting of input " + e.input.to_string() +
                       "; an input's settings can't be modulated";
            },
            [](const L::ModulatorTypedChannel& e)
            {
                return clip_text(e.clip) + " has mixer channel " + e.channel.to_string() +
                       " typed as modulator values; a mixer channel carries audio or notes";
            },
            [](const L::InvalidContentHash& e) {
                return "Asset " + e.asset.uuid.to_string() +
                       " has an invalid content hash: " + e.error.message();
            },
            [](const L::NoSampleRate& e) { return audio_file_text(e.path) + " has no sample rate"; },
            [](const L::NoKnownLength& e) { return audio_file_text(e.path) + " has no known length"; },
            [](const L::NoAudio& e) { return audio_file_text(e.path) + " contains no audio"; },
            [](const L::UnsupportedChannelCount& e)
            {
                // The count is printed as found, so a six-channel file is reported as having "6
                // channels", next to the layouts that are accepted.
                return audio_file_text(e.path) + " has " + std::to_string(e.channels) +
                       " channels; only mono and stereo files are supported";
            },
            [](const L::InvalidContextValues& e)
            { return "The project's context values are invalid: " + e.error.message(); },
            [](const L::ChannelPlacedTwice& e) {
                return clip_text(e.clip) + " has mixer channel " + e.channel.to_string() +
                       " in more than one place";
            },
            [](const L::StepPlacedTwice& e)
            {
                // The channel is named as well as the step, since the duplicate lies within that
                // single channel. The sentence puts the step first, while the debug record below
                // keeps the struct's order, channel before step.
                return clip_text(e.clip) + " has step " + e.step.to_string() +
                       " in more than one place in mixer channel " + e.channel.to_string();
            },
            [](const L::ZeroInstanceKey& e)
            {
                return clip_text(e.clip) + " holds instance " + e.instance.to_string() +
                       ", whose last eight bytes are zero";
            },
        },
        value);
}

// The record and field names are literals, not derived from the types. Renaming or reordering a
// struct's members leaves this output unchanged until the matching handler is edited too.
void write_debug(DebugWriter& writer, const DocumentLoadError& error)
{
    using L = DocumentLoadError;
    // Shared by the three audio file errors whose only field is the path. UnsupportedChannelCount
    // has a second field and writes its own record.
    auto path = [&](std::string_view name, const std::string& value)
    { writer.record(name).field("path", std::string_view(value)).finish(); };
    // As in message(), each alternative needs its own handler, so a new one can't be left out
    // unnoticed.
    std::visit(
        Overloaded{
            [&](const L::Open& e) {
                // The nested error is written as a record of its own by the IoFailure overload at
                // the end of this file, so the kind and the number stay visible here.
                writer.record("Open")
                    .field("file", std::string_view(e.file))
                    .field("error", e.error)
                    .finish();
            },
            [&](const L::Deserialize& e) {
                writer.record("Deserialize")
                    .field("file", std::string_view(e.file))
                    .field("error", e.error)
                    .finish();
            },
            [&](const L::NewerVersion& e)
            {
                // The braces widen both 32-bit numbers to 64 bits and would reject a narrowing
                // conversion at compile time.
                writer.record("NewerVersion")
                    .field("found", std::uint64_t{e.found})
                    .field("supported", std::uint64_t{e.supported})
                    .finish();
            },
            [&](const L::NoVersion&) { writer.unit("NoVersion"); },
            [&](const L::BrokenClipTree& e)
            { writer.record("BrokenClipTree").field("error", e.error).finish(); },
            [&](const L::InstancePlacement& e)
            {
                // The flag is written as it stands, whereas message() turns it into one of two
                // phrases.
                writer.record("InstancePlacement")
                    .field("clip", e.clip)
                    .field("instance", e.instance)
                    .field("placed_twice", e.placed_twice)
                    .finish();
            },
            [&](const L::ModulatedInputSetting& e)
            {
                writer.record("ModulatedInputSetting")
                    .field("clip", e.clip)
                    .field("setting", std::string_view(e.setting))
                    .field("input", e.input)
                    .finish();
            },
            [&](const L::ModulatorTypedChannel& e) {
                writer.record("ModulatorTypedChannel")
                    .field("clip", e.clip)
                    .field("channel", e.channel)
                    .finish();
            },
            [&](const L::InvalidContentHash& e)
            { writer.record("InvalidContentHash").field("asset", e.asset).field("error", e.error).finish(); },
            [&](const L::NoSampleRate& e) { path("NoSampleRate", e.path); },
            [&](const L::NoKnownLength& e) { path("NoKnownLength", e.path); },
            [&](const L::NoAudio& e) { path("NoAudio", e.path); },
            [&](const L::UnsupportedChannelCount& e)
            {
                // The 16-bit count is widened the same way as the version numbers above.
                writer.record("UnsupportedChannelCount")
                    .field("path", std::string_view(e.path))
                    .field("channels", std::uint64_t{e.channels})
                    .finish();
            },
            [&](const L::InvalidContextValues& e)
            { writer.record("InvalidContextValues").field("error", e.error).finish(); },
            [&](const L::ChannelPlacedTwice& e) {
                writer.record("ChannelPlacedTwice")
                    .field("clip", e.clip)
                    .field("channel", e.channel)
                    .finish();
            },
            [&](const L::StepPlacedTwice& e)
            {
                // Clip, channel and step together locate the duplicate.
                writer.record("StepPlacedTwice")
                    .field("clip", e.clip)
                    .field("channel", e.channel)
                    .field("step", e.step)
                    .finish();
            },
            [&](const L::ZeroInstanceKey& e) {
                writer.record("ZeroInstanceKey").field("clip", e.clip).field("instance", e.instance).finish();
            },
        },
        error.value);
}

std::string DocumentSaveError::message() const
{
    using S = DocumentSaveError;
    // The handlers that ignore their argument give only the failed step; a caller wanting the
    // reason as well has to ask cause(). TrashExisting and CopyAssets append their reason here.
    return std::visit(
        Overloaded{
            [](const S::CreateTempFile&) { return std::string("Creating a temporary file on disk failed"); },
            [](const S::Serialize&) { return std::string("Serialization to JSON failed"); },
            [](const S::WriteNewline&) { return std::string("Writing trailing newline failed"); },
            [](const S::CreateDirs&)
            { return std::string("Creating all parent directories of the target failed"); },
            [](const S::MoveTempFile&)
            { return std::string("Moving the temp file to the target location failed"); },
            [](const S::RemoveDroppedClip&) { return std::string("Removing a dropped clip file failed"); },
            [](const S::NotLatestVersion&)
            { return std::string("Only the latest document format version can be written"); },
            [](const S::TrashExisting& e) { return "Failed to trash the existing bundle: " + e.reason; },
            [](const S::CopyAssets& e) { return "Failed to copy assets: " + io_failure_text(e.error); },
        },
        value);
}

std::string DocumentSaveError::cause() const
{
    using S = DocumentSaveError;
    // The last handler takes the five remaining alternatives, whose `error` is an IoFailure; an
    // exact handler is preferred over it. CopyAssets also holds an IoFailure, so without its own
    // line its reason would appear in both message() and cause(). A new alternative with such an
    // `error` lands in the last handler silently, and one without an `error` fails to compile.
    return std::visit(
        Overloaded{
            [](const S::Serialize& e) { return e.error.message; },
            [](const S::NotLatestVersion&) { return std::string(); },
            [](const S::TrashExisting&) { return std::string(); },
            [](const S::CopyAssets&) { return std::string(); },
            [](const auto& e) { return io_failure_text(e.error); },
        },
        value);
}

} // namespace corvane::document::storage

namespace corvane::document
{

// The failure's kind becomes the record's name, and only io failures get the two extra fields
// before the message.
void write_debug(DebugWriter& writer, const storage::IoFailure& error)
{
    using wobrix::io::format::DecoderErrorKind;
    using wobrix::io::format::IoErrorKind;
    // Indexed by the enumerator's value, so the names must stay in the order of DecoderErrorKind
    // and grow with it.
    constexpr std::string_view failure_kind_names[] = {"Io",          "Decode",        "Seek",
                                                       "Unsupported", "LimitExceeded", "ResetRequired"};
    // The same rule ties this table to IoErrorKind.
    constexpr std::string_view io_kind_names[] = {"NotFound",    "PermissionDenied", "UnexpectedEof",
                                                  "Interrupted", "InvalidInput",     "Other"};
    auto record = writer.record(failure_kind_names[static_cast<std::size_t>(error.kind)]);
    // The kind goes through RawText so that it appears as a bare word, not a quoted string. The
    // code is written even when it is zero, unlike in io_failure_text: a failure without a system
    // number shows "code: 0".
    if (error.kind == DecoderErrorKind::io)
        record.field("kind", RawText{io_kind_names[static_cast<std::size_t>(error.io_kind)]})
            .field("code", std::int64_t{error.os_error});
    // The message comes last for every kind, and finish() closes the record whether or not the io
    // fields were added.
    record.field("message", std::string_view(error.message)).finish();
}

} // namespace corvane::document
