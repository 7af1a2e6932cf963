// Mutation refusals: every variant's user text and debug text whole, and the errors they wrap, through a
// refused edit down to the tree's refusal.

#include "backend/src/workspace/project/mutation_error.h"

#include "corvane/src/document/debug_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace workspace_project_mutation_error_test
{

using namespace corvane::document;
using backend::workspace::project::MoveToParentRefusal;
using backend::workspace::project::MoveToParentRefusalKind;
using backend::workspace::project::MutationError;
using backend::workspace::project::document::EditError;
using backend::workspace::project::document::EditErrorKind;
using corvane::document::asset::BeyondFrameRange;
using corvane::document::asset::BundlePath;
using corvane::document::asset_scans::AudioReadError;
using corvane::document::clip::mixer::ChannelTypeError;
using corvane::document::clip::mixer::ChannelTypeErrorKind;
using corvane::document::clip::mixer::device::DeviceKind;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;
using corvane::document::storage::clipboard::ClipboardError;
using corvane::document::tree::TreeInsertError;
using corvane::document::tree::TreeMoveError;
using wobrix::io::format::DecoderError;
using wobrix::io::format::IoErrorKind;
using E = MutationError;

// Fills all 16 bytes with one value, so an id of any kind has a text that can be written down by
// hand. The same byte under two id types gives the same digits, and only the type name in the
// debug text tells them apart.
template <class Id> Id id_of(std::uint8_t byte)
{
    std::array<std::uint8_t, 16> bytes;
    bytes.fill(byte);
    return Id{base::Uuid(bytes)};
}

// The text of `id_of<...>(0x11)`: each byte prints as the two hex digits 11, grouped 8-4-4-4-12.
// It must change together with the byte used in the cases.
const std::string u1 = "11111111-1111-1111-1111-111111111111";

// The code 2 shows up twice in the expectations: as "(os error 2)" in user texts and as `code: 2`
// in debug texts.
DecoderError not_found()
{
    return DecoderError::io(IoErrorKind::not_found, "No such file or directory", 2);
}

// The debug text of `not_found()`, kept apart because it is nested unchanged in the forms of both
// asset errors. Its fields run kind, code, message, while the factory takes the message before the
// code.
const std::string not_found_form = "Io { kind: NotFound, code: 2, message: \"No such file or directory\" }";

BundlePath kick()
{
    return BundlePath::from_text("audio/kick.wav").value();
}

// Only the kind varies; the input stays notes, the device `to_stereo` and the step 0x11. These
// values reappear in the expected text and form of the paste case.
ChannelTypeError broken(ChannelTypeErrorKind kind)
{
    return {kind, ChannelType::notes(), DeviceKind::to_stereo, id_of<StepId>(0x11)};
}

// Rows follow the order of the alternatives in `MutationError::value`, since the loop compares
// each row's position with the variant's index. Reordering the alternatives means reordering the
// rows.
TEST(MutationError, EveryVariantHasItsTextAndForm)
{
    struct Case
    {
        MutationError error;
        // The text comes before the form here. Both are strings, so swapped values still compile
        // and show up only as failed comparisons.
        std::string text;
        std::string form;
    };
    const std::vector<Case> cases = {
        {{E::ProjectNotSaved{}},
         "project must be saved before its assets can be imported or reloaded",
         "ProjectNotSaved"},
        {{E::ImportAssetIo{not_found()}},
         "failed to import asset: No such file or directory (os error 2)",
         "ImportAssetIo(" + not_found_form + ")"},
        {{E::ReadAudioFile{AudioReadError{AudioReadError::NoSampleRate{"in/a.wav"}}}},
         "failed to read audio file: Audio file in/a.wav doesn't declare a sample rate",
         "ReadAudioFile(NoSampleRate { path: \"in/a.wav\" })"},
        {{E::ReloadAssetIo{kick(), not_found()}},
         "failed to reload audio/kick.wav: No such file or directory (os error 2)",
         "ReloadAssetIo { path: BundlePath(\"audio/kick.wav\"), source: " + not_found_form + " }"},
        {{E::UnknownAsset{id_of<AssetId>(0x11)}},
         "asset not found: " + u1,
         "UnknownAsset(AssetId(" + u1 + "))"},
        {{E::DuplicateImport{id_of<AssetId>(0x11)}},
         "asset " + u1 + " is imported twice in one edit",
         "DuplicateImport(AssetId(" + u1 + "))"},
        {{E::AudioBeyondFrameRange{BeyondFrameRange{5000000000}}},
         "audio file is too long: 5000000000 frames, past the 4294967295 Corvane Vessik handles",
         "AudioBeyondFrameRange(BeyondFrameRange { frames: 5000000000 })"},
        {{E::NotTransactable{"undo, redo, and save-as"}},
         "undo, redo, and save-as cannot appear inside a transaction",
         "NotTransactable(\"undo, redo, and save-as\")"},
        {{E::UnknownClip{id_of<ClipId>(0x11)}}, "clip not found: " + u1, "UnknownClip(ClipId(" + u1 + "))"},
        {{E::WrongClipKind{"timeline"}}, "clip is not a timeline", "WrongClipKind(\"timeline\")"},
        {{E::UnknownInstance{id_of<InstanceId>(0x11)}},
         "instance not found: " + u1,
         "UnknownInstance(InstanceId(" + u1 + "))"},
        {{E::UnknownChannel{id_of<ChannelId>(0x11)}},
         "channel not found: " + u1,
         "UnknownChannel(ChannelId(" + u1 + "))"},
        {{E::UnknownStep{id_of<StepId>(0x11)}}, "step not found: " + u1, "UnknownStep(StepId(" + u1 + "))"},
        {{E::UnaddressableId{}}, "mutation names an id longer than the document can hold", "UnaddressableId"},
        {{E::TreeMove{TreeMoveError::parent_not_found}},
         "Parent folder not found",
         "TreeMove(ParentNotFound)"},
        {{E::UnknownTreeEntry{}}, "entry not found in the clip tree", "UnknownTreeEntry"},
        {{E::MoveToParent{{MoveToParentRefusalKind::not_routed}}},
         "No clip routes this output into a channel.",
         "MoveToParent(NotRouted)"},
        {{E::Clipboard{ClipboardError{ClipboardError::NoDevices{}}}},
         "the clipboard content lists no devices",
         "Clipboard(NoDevices)"},
        {{E::PasteIdCount{3, 2}},
         "the clipboard holds 3 devices, but the paste names 2 step ids",
         "PasteIdCount { devices: 3, steps: 2 }"},
        {{E::PasteBreaksChain{broken(ChannelTypeErrorKind::unsupported_input)}},
         "Pasting here would hand ToStereo notes, which it does not accept.",
         "PasteBreaksChain(ChannelTypeError { step: StepId(" + u1 +
             "), device: ToStereo, input: Notes, kind: UnsupportedInput })"},
        {{E::Refused{EditError(EditErrorKind::clip_not_found, id_of<ClipId>(0x11))}},
         "Clip not found: " + u1,
         "Refused(ClipNotFound { id: ClipId(" + u1 + ") })"},
    };
    // One row per alternative: adding an alternative to the variant fails here until it has a row.
    // The assertion ends the test before the loop, where positions would no longer line up with
    // indices.
    ASSERT_EQ(cases.size(), std::variant_size_v<decltype(MutationError::value)>);
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].form);
        // Catches a row that sits in the wrong place or whose braces built another alternative
        // than intended, before its texts are compared.
        EXPECT_EQ(cases[i].error.value.index(), i);
        EXPECT_EQ(cases[i].error.user_message(), cases[i].text);
        EXPECT_EQ(debug_text(cases[i].error), cases[i].form);
    }
}

// The bypassed kind picks another sentence than the unsupported input in the table: it says
// "bypassed" before the device and "pass through unchanged" in place of "accept". An audio input
// is named with its layout, here "mono audio".
TEST(MutationError, BypassedDeviceTextAndNestedMultiLineForm)
{
    MutationError bypassed{E::PasteBreaksChain{ChannelTypeError{ChannelTypeErrorKind::bypassed_type_change,
                                                                ChannelType::audio(ChannelLayout::mono),
                                                                DeviceKind::gain, id_of<StepId>(0x11)}}};
    EXPECT_EQ(bypassed.user_message(),
              "Pasting here would hand bypassed Gain mono audio, which it does not pass through unchanged.");
    MutationError refused{E::Refused{EditError(EditErrorKind::tree_move, TreeMoveError::entry_not_found)}};
    // Each level of nesting adds four spaces: `TreeMove(` stands at four and `EntryNotFound` at
    // eight, and each nested value ends with a comma.
    EXPECT_EQ(debug_text_multi_line(refused), "Refused(\n    TreeMove(\n        EntryNotFound,\n    ),\n)");
}

// `cause()` answers an optional variant of the wrapped error types. Comparing with a `Cause`
// therefore checks that a cause exists, which alternative it is and what it holds.
TEST(MutationError, CausesFollowTheWrappedErrors)
{
    using Cause = MutationError::Cause;
    using EditCause = EditError::Cause;
    AudioReadError read{AudioReadError::NoAudio{"a.wav"}};
    EXPECT_EQ(MutationError{E::ImportAssetIo{not_found()}}.cause(), Cause(not_found()));
    // The extra parentheses are needed because the preprocessor doesn't treat braces as grouping:
    // the comma between `kick()` and `not_found()` would otherwise split the macro's argument.
    EXPECT_EQ((MutationError{E::ReloadAssetIo{kick(), not_found()}}.cause()), Cause(not_found()));
    EXPECT_EQ(MutationError{E::ReadAudioFile{read}}.cause(), Cause(read));
    EXPECT_EQ(MutationError{E::AudioBeyondFrameRange{{7}}}.cause(), Cause(BeyondFrameRange{7}));
    // A refused edit doesn't appear as a cause itself. Its own cause is handed on, still wrapped
    // as an `EditCause`, so the expected value has two layers around the tree error.
    EXPECT_EQ(
        MutationError{E::Refused{EditError(EditErrorKind::tree_move, TreeMoveError::folder_into_itself)}}
            .cause(),
        Cause(EditCause(TreeMoveError::folder_into_itself)));

    // A refused edit without a cause of its own leaves the mutation without one.
    EXPECT_EQ(
        MutationError{E::Refused{EditError(EditErrorKind::clip_not_found, id_of<ClipId>(0x11))}}.cause(),
        std::nullopt);
    EXPECT_EQ(MutationError{E::UnknownTreeEntry{}}.cause(), std::nullopt);
    // A refused move carries details of its own, yet counts as the error itself and not as a
    // wrapper around another one.
    EXPECT_EQ(MutationError{E::MoveToParent{MoveToParentRefusal::driven_params(2)}}.cause(), std::nullopt);

    // Through the edit and the insertion to the tree's refusal.
    ClipInsertError located{ClipInsertError::LocationError{TreeInsertError::clip_already_placed}};
    // Causes are followed one layer at a time: the mutation gives the edit's cause, that holds the
    // `ClipInsertError`, and the insertion's own `cause()` gives the tree's refusal. Losing the
    // error at a middle layer breaks this chain.
    auto cause = MutationError{E::Refused{EditError(EditErrorKind::clip_insertion, located)}}.cause();
    // Must stop the test when there is no cause, since the next line dereferences the optional.
    // The `std::get` calls after it throw if a layer holds another alternative.
    ASSERT_TRUE(cause.has_value());
    const auto& edit_cause = std::get<EditCause>(*cause);
    EXPECT_EQ(std::get<ClipInsertError>(edit_cause).cause(), TreeInsertError::clip_already_placed);
}

} // namespace workspace_project_mutation_error_test
