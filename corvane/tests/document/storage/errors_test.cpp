/*
 * Pins the exact wording that load and save errors give to users and to debug output. Ids are
 * built once as shared constants, each next to the text it must print as, and the tests join those
 * texts into their expected strings. Each test walks a table whose rows hold an error and what it
 * should print: one covers load messages, one the debug forms of load errors, and one the messages
 * and causes of save errors. Errors nested inside a load error are printed through it, so a change
 * to their wording fails here too.
 */
#include "corvane/src/document/storage/errors.h"

#include "corvane/src/document/debug_text.h"
#include "corvane/tests/document/storage/stored_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace document_storage_errors_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using corvane::document::clip::context::ContextKind;
using corvane_test::stored_id;
namespace format = wobrix::io::format;

// The first argument of `stored_id` becomes the id's first byte and the second its last: 0xc1 and
// 1 print as c1000000-0000-4000-8000-000000000001. The constants below differ in both bytes, so a
// message that swaps two ids can't match its expected text.
const ClipId clip = stored_id<ClipId>(0xc1, 1);
const InstanceId instance = stored_id<InstanceId>(0xb1, 2);
const ChannelId channel = stored_id<ChannelId>(0x31, 3);
// The id texts are literals and not made from the ids. If they came from the ids' own formatting,
// a change in that formatting would alter both sides of a comparison and go unnoticed.
const std::string c = "c1000000-0000-4000-8000-000000000001";
const std::string i = "b1000000-0000-4000-8000-000000000002";
const std::string ch = "31000000-0000-4000-8000-000000000003";
// Needed for the message that names three ids. That error is built in the order clip, channel,
// step, but its text names the step before the channel.
const StepId step = stored_id<StepId>(0x41, 4);
const std::string st = "41000000-0000-4000-8000-000000000004";

// Carries a system error code, so its text ends in the code: ENOENT is 2, which gives "(os error
// 2)". The debug form shows code and message as separate fields instead.
const format::DecoderError missing =
    format::DecoderError::io(format::IoErrorKind::not_found, "No such file or directory", ENOENT);
// Has no system code, so its text is the bare message with no "(os error …)" after it. Together
// with `missing` it covers both ways an I/O error prints.
const format::DecoderError escapes =
    format::DecoderError::io(format::IoErrorKind::invalid_input, "path escapes root: ../x.json");

// Compares whole strings, not fragments, so punctuation, backquotes and the order of ids are fixed
// as well. A deliberate change of wording has to be made here too.
TEST(DocumentLoadError, EveryVariantShowsItsWholeText)
{
    using L = DocumentLoadError;
    using T = tree::ClipTreeCheckError;
    using V = ContextValuesError;
    const struct
    {
        // Built from the inside out: the struct of one variant, then the error type that wraps it.
        // Rows about the clip tree or context values wrap a second error type in the same way. The
        // flag in `InstancePlacement` picks the ending: true gives "in more than one place", false
        // gives "which it doesn't hold".
        DocumentLoadError error;
        std::string text;
    } cases[] = {
        {L{L::Open{"document.json", missing}},
         "Opening `document.json` failed: No such file or directory (os error 2)"},
        {L{L::Open{"clips/../x.json", escapes}},
         "Opening `clips/../x.json` failed: path escapes root: ../x.json"},
        {L{L::Deserialize{"clips.json", base::Error{"expected value at line 3 column 7"}}},
         "Deserializing `clips.json` failed: expected value at line 3 column 7"},
        {L{L::Deserialize{"document.json", base::Error{"missing field `name`"}}},
         "Deserializing `document.json` failed: missing field `name`"},
        {L{L::NewerVersion{15, 14}},
         "Document format version 15 is newer than the supported version 14; update your Corvane runtime"},
        {L{L::NoVersion{}}, "Document has no recognized integer `version` field"},
        {L{L::BrokenClipTree{T{T::ClipPlacedTwice{clip}}}},
         "The clip tree is broken: clip " + c + " is placed more than once"},
        {L{L::BrokenClipTree{T{T::FolderPlacedTwice{stored_id<FolderId>(0xc1, 1)}}}},
         "The clip tree is broken: folder " + c + " is placed more than once, or inside itself"},
        {L{L::BrokenClipTree{T{T::MissingRow{stored_id<base::Uuid>(0xc1, 1)}}}},
         "The clip tree is broken: a folder lists row " + c + ", which doesn't exist"},
        {L{L::BrokenClipTree{T{T::UnreachableRow{stored_id<base::Uuid>(0xc1, 1)}}}},
         "The clip tree is broken: row " + c + " isn't inside any folder"},
        {L{L::InstancePlacement{clip, instance, true}},
         "Clip " + c + " plays instance " + i + " in more than one place"},
        {L{L::InstancePlacement{clip, instance, false}},
         "Clip " + c + " plays instance " + i + ", which it doesn't hold"},
        {L{L::ModulatedInputSetting{clip, "min", stored_id<ClipInputId>(0xb1, 2)}},
         "Clip " + c + " has a modulation connection into the `min` setting of input " + i +
             "; an input's settings can't be modulated"},
        {L{L::ModulatorTypedChannel{clip, channel}},
         "Clip " + c + " has mixer channel " + ch +
             " typed as modulator values; a mixer channel carries audio or notes"},
        {L{L::InvalidContentHash{stored_id<wobrix::core::AssetId>(0xc1, 1),
                                 asset::ContentHashParseError{"abc"}}},
         "Asset " + c + " has an invalid content hash: A content hash is 64 hex digits, not `abc`"},
        {L{L::NoSampleRate{"assets/a b.wav"}}, "Audio file assets/a b.wav has no sample rate"},
        {L{L::NoKnownLength{"assets/a.wav"}}, "Audio file assets/a.wav has no known length"},
        {L{L::NoAudio{"assets/a.wav"}}, "Audio file assets/a.wav contains no audio"},
        {L{L::UnsupportedChannelCount{"assets/a.wav", 6}},
         "Audio file assets/a.wav has 6 channels; only mono and stereo files are supported"},
        {L{L::InvalidContextValues{
             V{V::WrongKind{ContextKind::tempo, ValueKind::decimal, ValueKind::bool_}}}},
         "The project's context values are invalid: Tempo takes a Decimal value, not a Bool one"},
        {L{L::InvalidContextValues{V{V::OutOfRange{ContextKind::tempo, 1000.0f, 20.0f, 999.0f}}}},
         "The project's context values are invalid: Tempo 1000 is outside 20\u2013999"},
        {L{L::InvalidContextValues{V{V::Missing{ContextKind::tempo}}}},
         "The project's context values are invalid: Tempo has no value"},
        {L{L::InvalidContextValues{V{V::Duplicate{ContextKind::tempo}}}},
         "The project's context values are invalid: Tempo has more than one value"},
        {L{L::ChannelPlacedTwice{clip, channel}},
         "Clip " + c + " has mixer channel " + ch + " in more than one place"},
        {L{L::StepPlacedTwice{clip, channel, step}},
         "Clip " + c + " has step " + st + " in more than one place in mixer channel " + ch},
        {L{L::ZeroInstanceKey{clip, instance}},
         "Clip " + c + " holds instance " + i + ", whose last eight bytes are zero"},
    };
    // Rows don't depend on one another, so they can be added or reordered freely.
    for (const auto& row : cases)
    {
        // The check below is one source line for all rows, so without this trace a failure would
        // not say which row it came from.
        SCOPED_TRACE(row.text);
        // EXPECT lets the loop go on after a mismatch, so one run reports all the rows that
        // differ.
        EXPECT_EQ(row.error.message(), row.text);
    }
}

// Each variant's name and fields in declaration order, nested errors in their own forms.
TEST(DocumentLoadError, EveryVariantHasItsForm)
{
    using L = DocumentLoadError;
    using T = tree::ClipTreeCheckError;
    using V = ContextValuesError;
    // An id's debug form is its type name around the id text. The asset id has the same bytes as
    // `clip`, so only the type name tells the two apart in the output.
    const std::string a = "AssetId(" + c + ")";
    // Text fields are quoted and escaped: the three characters a\b must come out as a\\b, and a
    // double quote inside a message gains a backslash. A variant without fields prints as its bare
    // name, with no braces. The channel count 65535 is the highest value that 16 bits hold; it
    // would show as -1 if it passed through a signed 16-bit type.
    const struct
    {
        DocumentLoadError error;
        std::string form;
    } cases[] = {
        {L{L::Open{"document.json", missing}},
         "Open { file: \"document.json\", error: Io { kind: NotFound, code: 2, message: \"No such file or "
         "directory\" } }"},
        {L{L::Deserialize{"clips.json", base::Error{"expected `\"` at line 3 column 7"}}},
         "Deserialize { file: \"clips.json\", error: Error { message: \"expected `\\\"` at line 3 column 7\" "
         "} }"},
        {L{L::NewerVersion{15, 14}}, "NewerVersion { found: 15, supported: 14 }"},
        {L{L::NoVersion{}}, "NoVersion"},
        {L{L::BrokenClipTree{T{T::ClipPlacedTwice{clip}}}},
         "BrokenClipTree { error: ClipPlacedTwice { clip: ClipId(" + c + ") } }"},
        {L{L::InstancePlacement{clip, instance, false}}, "InstancePlacement { clip: ClipId(" + c +
                                                             "), instance: InstanceId(" + i +
                                                             "), placed_twice: false }"},
        {L{L::ModulatedInputSetting{clip, "min", stored_id<ClipInputId>(0xb1, 2)}},
         "ModulatedInputSetting { clip: ClipId(" + c + "), setting: \"min\", input: ClipInputId(" + i +
             ") }"},
        {L{L::ModulatorTypedChannel{clip, channel}},
         "ModulatorTypedChannel { clip: ClipId(" + c + "), channel: ChannelId(" + ch + ") }"},
        {L{L::InvalidContentHash{stored_id<wobrix::core::AssetId>(0xc1, 1),
                                 asset::ContentHashParseError{"a\\b"}}},
         "InvalidContentHash { asset: " + a + ", error: ContentHashParseError { text: \"a\\\\b\" } }"},
        {L{L::NoSampleRate{"assets/a.wav"}}, "NoSampleRate { path: \"assets/a.wav\" }"},
        {L{L::NoKnownLength{"assets/a.wav"}}, "NoKnownLength { path: \"assets/a.wav\" }"},
        {L{L::NoAudio{"assets/a.wav"}}, "NoAudio { path: \"assets/a.wav\" }"},
        {L{L::UnsupportedChannelCount{"assets/a.wav", 65535}},
         "UnsupportedChannelCount { path: \"assets/a.wav\", channels: 65535 }"},
        {L{L::InvalidContextValues{V{V::Missing{ContextKind::tempo}}}},
         "InvalidContextValues { error: Missing { context: Tempo } }"},
        {L{L::ChannelPlacedTwice{clip, channel}},
         "ChannelPlacedTwice { clip: ClipId(" + c + "), channel: ChannelId(" + ch + ") }"},
        {L{L::StepPlacedTwice{clip, channel, step}}, "StepPlacedTwice { clip: ClipId(" + c +
                                                         "), channel: ChannelId(" + ch + "), step: StepId(" +
                                                         st + ") }"},
        {L{L::ZeroInstanceKey{clip, instance}},
         "ZeroInstanceKey { clip: ClipId(" + c + "), instance: InstanceId(" + i + ") }"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.form);
        // Takes the one-line form, where nested errors stay inside the braces of the outer one.
        EXPECT_EQ(debug_text(row.error), row.form);
    }
    // In the multi-line form each level indents by four more spaces and each field ends in a
    // comma, the last one included. The wrapper around an id counts as a level of its own, so the
    // id text sits three levels deep, after twelve spaces.
    EXPECT_EQ(debug_text_multi_line(L{L::BrokenClipTree{T{T::ClipPlacedTwice{clip}}}}),
              "BrokenClipTree {\n    error: ClipPlacedTwice {\n        clip: ClipId(\n            " + c +
                  ",\n        ),\n    },\n}");
}

// The first six leave their cause out of the text and give it on its own; the others hold their reason.
TEST(DocumentSaveError, EveryVariantShowsItsWholeTextAndCause)
{
    using S = DocumentSaveError;
    // The cause has to carry the system code as well as the message, just as the same error does
    // when it stands inside a load error's text.
    const std::string missing_text = "No such file or directory (os error 2)";
    // `missing` appears in rows of both sorts: in the first ones its text is expected as the
    // cause, while `CopyAssets` puts it in the message and leaves the cause empty. The second
    // `CopyAssets` row has no system code, so its text ends at the message.
    const struct
    {
        DocumentSaveError error;
        std::string text;
        // Empty when the message already says everything. Joining message and cause then never
        // prints the same reason twice.
        std::string cause;
    } cases[] = {
        {S{S::CreateTempFile{missing}}, "Creating a temporary file on disk failed", missing_text},
        {S{S::Serialize{base::Error{"number is not finite"}}}, "Serialization to JSON failed",
         "number is not finite"},
        {S{S::WriteNewline{missing}}, "Writing trailing newline failed", missing_text},
        {S{S::CreateDirs{missing}}, "Creating all parent directories of the target failed", missing_text},
        {S{S::MoveTempFile{missing}}, "Moving the temp file to the target location failed", missing_text},
        {S{S::RemoveDroppedClip{missing}}, "Removing a dropped clip file failed", missing_text},
        {S{S::NotLatestVersion{}}, "Only the latest document format version can be written", ""},
        {S{S::TrashExisting{"the recycle bin is full"}},
         "Failed to trash the existing bundle: the recycle bin is full", ""},
        {S{S::CopyAssets{missing}}, "Failed to copy assets: No such file or directory (os error 2)", ""},
        {S{S::CopyAssets{format::DecoderError::io(format::IoErrorKind::other, "disk gone")}},
         "Failed to copy assets: disk gone", ""},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.error.message(), row.text);
        // Checked apart from the message, so a reason that moves from one to the other fails even
        // if the two joined together would read the same.
        EXPECT_EQ(row.error.cause(), row.cause);
    }
}

} // namespace document_storage_errors_test
