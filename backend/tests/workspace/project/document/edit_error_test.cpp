// Edit refusals: every variant's text and debug text whole, the multi-line layouts of each shape, and the
// errors they wrap.

#include "backend/src/workspace/project/document/edit_error.h"

#include "corvane/src/document/debug_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace workspace_project_document_edit_error_test
{

using namespace backend::workspace::project::document;
using namespace corvane::document;
using corvane::document::asset_scans::AudioReadError;
using corvane::document::clip::context::ContextKind;
using corvane::document::clip::core::ClipCoreKind;
using corvane::document::clip::core::notes::NoteId;
using corvane::document::clip::core::timeline::Beats;
using corvane::document::clip::core::timeline::NegativeBodyLength;
using corvane::document::clip::inputs::InputSettingError;
using corvane::document::clip::mixer::ChannelSource;
using corvane::document::tree::TreeInsertError;
using corvane::document::tree::TreeMoveError;
using corvane::document::tree::TreeRemoveFolderError;
using K = EditErrorKind;

// Fills all sixteen bytes with one value, so the printed id repeats a single pair of hex digits:
// 0x11 prints as u1 below and 0x22 as u2. The id type is named at the call because nothing in the
// argument tells it.
template <class Id> Id id_of(std::uint8_t byte)
{
    std::array<std::uint8_t, 16> bytes;
    bytes.fill(byte);
    return Id{base::Uuid(bytes)};
}

// The expected text of id_of with 0x11; u2 is the same for 0x22. An id built from another byte
// needs its own constant before its text can be checked.
const std::string u1 = "11111111-1111-1111-1111-111111111111";
const std::string u2 = "22222222-2222-2222-2222-222222222222";

// One expected refusal: text is compared with the error's message() and form with its one-line
// debug text, both as whole strings.
struct Row
{
    EditError error;
    std::string text;
    std::string form;
};

// The channel and step ids come from different bytes, so a printed form that swapped the two would
// not match device_target_form.
InputPath device_target()
{
    return InputPath{InputPath::DeviceParam{
        DeviceParamPath{id_of<ChannelId>(0x11), id_of<StepId>(0x22), DeviceParamId::checked("cutoff_hz")}}};
}

// Must stay in step with device_target(), and must stay below u1 and u2: globals in one source
// file are initialised from top to bottom, and this one is joined from both. The value_required
// row uses it twice, since the message prints the target in its debug form too.
const std::string device_target_form = "DeviceParam(DeviceParamPath { channel: ChannelId(" + u1 +
                                       "), step: StepId(" + u2 + "), param: DeviceParamId(\"cutoff_hz\") })";

// Three layers deep: an AssetReadError holding an AudioReadError that holds the Unreadable detail.
// Each call builds a new value, so tests that compare two calls rely on equality by content.
AssetReadError unreadable_import()
{
    return AssetReadError{AssetReadError::Audio{AudioReadError{AudioReadError::Unreadable{"in/a.wav", ""}}}};
}

// The rows must stand in the order of the EditErrorKind enumerators, because the test compares
// each row's position with the number of its kind. A new kind needs its row at the matching
// position, not simply at the end.
std::vector<Row> every_variant()
{
    // Shared by the rows whose detail is or includes a ClipId; its text is u1.
    ClipId clip = id_of<ClipId>(0x11);
    // A tempo of 19.5 lies just under the lower limit of 20. The message drops needless decimals,
    // giving 19.5, 20 and 999, while the debug text keeps one on whole floats, giving 20.0 and
    // 999.0.
    ContextValuesError out_of_range{ContextValuesError::OutOfRange{ContextKind::tempo, 19.5f, 20.0f, 999.0f}};
    // The -1.5 beats row pins how negative time is split: beats round down and ticks stay
    // positive, so -1.5 prints as -2 beats plus 620928000 ticks, which is half a beat. Tree
    // refusals append the inner error's text to the message, while asset_import and clip_insertion
    // leave the inner error to the debug text. WrongKind takes the expected kind before the actual
    // one, but its message names the actual one first. The instance index 18446744073709551615 is
    // the largest 64-bit unsigned value and must not print as -1.
    return {
        {EditError(K::invalid_timestamps, std::string("end \"before\" start")),
         "Invalid timestamps: end \"before\" start",
         "InvalidTimestamps { message: \"end \\\"before\\\" start\" }"},
        {EditError(K::context_value, out_of_range), "Tempo 19.5 is outside 20\u2013999",
         "ContextValue(OutOfBounds { context: Tempo, value: 19.5, min: 20.0, max: 999.0 })"},
        {EditError(K::negative_body_length, NegativeBodyLength{Beats{-Beats::ticks_per_beat * 3 / 2}}),
         "A clip's body can't be -1.5 beats long",
         "NegativeBodyLength(NegativeBodyLength(Beats { beats: -2, ticks: 620928000 }))"},
        {EditError(K::asset_import, unreadable_import()), "Failed to import asset",
         "AssetImport(Audio(Unreadable { path: \"in/a.wav\", reason: \"\" }))"},
        {EditError(K::asset_not_found, id_of<AssetId>(0x11)), "Asset not found: " + u1,
         "AssetNotFound { id: AssetId(" + u1 + ") }"},
        {EditError(K::clip_not_found, clip), "Clip not found: " + u1,
         "ClipNotFound { id: ClipId(" + u1 + ") }"},
        {EditError(K::clip_not_placed, clip), "Clip " + u1 + " has no place in the clip tree",
         "ClipNotPlaced { id: ClipId(" + u1 + ") }"},
        {EditError(K::tree_insertion, TreeInsertError::index_out_or_bounds),
         "Failed to insert into the clip tree: Index out of bounds", "TreeInsertion(IndexOutOrBounds)"},
        {EditError(K::tree_move, TreeMoveError::folder_into_itself),
         "Failed to move in the clip tree: A folder can't move into itself or a folder inside it",
         "TreeMove(FolderIntoItself)"},
        {EditError(K::remove_folder, TreeRemoveFolderError::folder_not_empty),
         "Failed to remove a folder: Folder isn't empty", "RemoveFolder(FolderNotEmpty)"},
        {EditError(K::folder_not_found, id_of<FolderId>(0x22)), "Folder not found: " + u2,
         "FolderNotFound { id: FolderId(" + u2 + ") }"},
        {EditError(K::clip_insertion,
                   ClipInsertError{ClipInsertError::LocationError{TreeInsertError::clip_already_placed}}),
         "Failed to insert clip: Invalid insertion location",
         "ClipInsertion(LocationError(ClipAlreadyPlaced))"},
        {EditError(K::step_index_out_of_range, EditError::IndexPastEnd{5, 3}),
         "Step index 5 is past the end of a channel with 3 steps",
         "StepIndexOutOfRange { index: 5, len: 3 }"},
        {EditError(K::output_index_out_of_range, EditError::IndexPastEnd{2, 0}),
         "Output index 2 is past the end of a mixer with 0 outputs",
         "OutputIndexOutOfRange { index: 2, len: 0 }"},
        {EditError(K::mapping_type_mismatch), "Mapping type mismatch: cannot connect to target",
         "MappingTypeMismatch"},
        {EditError(K::target_not_modulatable), "This parameter does not accept modulation",
         "TargetNotModulatable"},
        {EditError(K::invalid_value), "Invalid value type for target", "InvalidValue"},
        {EditError(K::input_setting_refused, InputSettingError::beyond_exact_integer),
         "Input setting refused: the value is beyond the \u00b116777216 a whole number holds exactly",
         "InputSettingRefused(BeyondExactInteger)"},
        {EditError(K::base_not_an_input), "Only a clip input or a context can drive an input's base",
         "BaseNotAnInput"},
        {EditError(K::already_connected), "This source is already connected to that input",
         "AlreadyConnected"},
        {EditError(K::connection_index_out_of_range, EditError::IndexPastEnd{1, 1}),
         "Connection index 1 is past the end of an input with 1 sources",
         "ConnectionIndexOutOfRange { index: 1, len: 1 }"},
        {EditError(K::value_required, device_target()),
         "Input target " + device_target_form + " always holds a value",
         "ValueRequired { target: " + device_target_form + " }"},
        {EditError(K::connection_not_found, Source::input(id_of<ClipInputId>(0x11))),
         "The input " + u1 + " is not connected to that input",
         "ConnectionNotFound(Input(ClipInputId(" + u1 + ")))"},
        {EditError(K::source_not_found, Source::context(ContextKind::tempo)),
         "The context Tempo is not in the clip", "SourceNotFound(Context(Tempo))"},
        {EditError(K::note_not_found, id_of<NoteId>(0x11)), "Note not found: " + u1,
         "NoteNotFound { note: NoteId(" + u1 + ") }"},
        {EditError(K::note_already_exists, id_of<NoteId>(0x11)), "Note already exists: " + u1,
         "NoteAlreadyExists { note: NoteId(" + u1 + ") }"},
        {EditError(K::channel_index_out_of_range, EditError::IndexPastEnd{4, 2}),
         "Channel index 4 is past the end of a mixer with 2 channels",
         "ChannelIndexOutOfRange { index: 4, len: 2 }"},
        {EditError(K::step_already_exists, id_of<StepId>(0x11)), "Step already exists: " + u1,
         "StepAlreadyExists { step: StepId(" + u1 + ") }"},
        {EditError(K::channel_already_exists, id_of<ChannelId>(0x11)), "Channel already exists: " + u1,
         "ChannelAlreadyExists { channel: ChannelId(" + u1 + ") }"},
        {EditError(K::channel_not_found, id_of<ChannelId>(0x11)), "Channel not found: " + u1,
         "ChannelNotFound { channel: ChannelId(" + u1 + ") }"},
        {EditError(K::channel_is_output, id_of<ChannelId>(0x11)), "Channel is still an output: " + u1,
         "ChannelIsOutput { channel: ChannelId(" + u1 + ") }"},
        {EditError(K::step_not_found, id_of<StepId>(0x22)), "Step not found: " + u2,
         "StepNotFound { step: StepId(" + u2 + ") }"},
        {EditError(K::asset_already_exists, id_of<AssetId>(0x22)), "Asset already exists: " + u2,
         "AssetAlreadyExists { id: AssetId(" + u2 + ") }"},
        {EditError(K::wrong_clip_kind,
                   EditError::WrongKind{clip, ClipCoreKind::notes, ClipCoreKind::sequence}),
         "Clip " + u1 + " is Sequence, not Notes",
         "WrongClipKind { clip: ClipId(" + u1 + "), expected: Notes, actual: Sequence }"},
        {EditError(K::modulator_not_found, id_of<ModulatorId>(0x11)), "Modulator not found: " + u1,
         "ModulatorNotFound { modulator: ModulatorId(" + u1 + ") }"},
        {EditError(K::modulator_already_exists, id_of<ModulatorId>(0x11)), "Modulator already exists: " + u1,
         "ModulatorAlreadyExists { modulator: ModulatorId(" + u1 + ") }"},
        {EditError(K::modulator_index_out_of_range, EditError::IndexPastEnd{9, 8}),
         "Modulator index 9 is past the end of a patch with 8 modulators",
         "ModulatorIndexOutOfRange { index: 9, len: 8 }"},
        {EditError(K::input_not_found, id_of<ClipInputId>(0x11)), "Input not found: " + u1,
         "InputNotFound { input: ClipInputId(" + u1 + ") }"},
        {EditError(K::input_already_exists, id_of<ClipInputId>(0x11)), "Input already exists: " + u1,
         "InputAlreadyExists { input: ClipInputId(" + u1 + ") }"},
        {EditError(K::input_index_out_of_range, EditError::IndexPastEnd{3, 1}),
         "Input index 3 is past the end of a clip with 1 inputs",
         "InputIndexOutOfRange { index: 3, len: 1 }"},
        {EditError(K::instance_not_found, id_of<InstanceId>(0x11)), "Instance not found: " + u1,
         "InstanceNotFound { instance: InstanceId(" + u1 + ") }"},
        {EditError(K::lane_not_found, id_of<LaneId>(0x11)), "Lane not found: " + u1,
         "LaneNotFound { lane: LaneId(" + u1 + ") }"},
        {EditError(K::lane_already_exists, id_of<LaneId>(0x11)), "Lane already exists: " + u1,
         "LaneAlreadyExists { lane: LaneId(" + u1 + ") }"},
        {EditError(K::lane_index_out_of_range, EditError::IndexPastEnd{7, 6}),
         "Lane index 7 is past the end of a timeline with 6 lanes",
         "LaneIndexOutOfRange { index: 7, len: 6 }"},
        {EditError(K::instance_already_exists, id_of<InstanceId>(0x11)), "Instance already exists: " + u1,
         "InstanceAlreadyExists { instance: InstanceId(" + u1 + ") }"},
        {EditError(K::instance_index_out_of_range, EditError::IndexPastEnd{18446744073709551615u, 0}),
         "Instance index 18446744073709551615 is past the end of a clip with 0 instances",
         "InstanceIndexOutOfRange { index: 18446744073709551615, len: 0 }"},
        {EditError(K::target_not_found, InputPath{InputPath::CoreInput{CoreInputId::checked("bpm")}}),
         "Input target not found: CoreInput(CoreInputId(\"bpm\"))",
         "TargetNotFound { target: CoreInput(CoreInputId(\"bpm\")) }"},
        {EditError(K::child_clip_not_found, clip), "Child clip not found: " + u1,
         "ChildClipNotFound { clip: ClipId(" + u1 + ") }"},
        {EditError(K::channel_source_not_found, ChannelSource{ChannelSource::InstanceOutput{
                                                    id_of<InstanceId>(0x11), OutputId::checked("output")}}),
         "Channel source not found: InstanceOutput { instance: InstanceId(" + u1 +
             "), output: OutputId(\"output\") }",
         "ChannelSourceNotFound { channel_source: InstanceOutput { instance: InstanceId(" + u1 +
             "), output: OutputId(\"output\") } }"},
    };
}

// Row count and row positions together prove coverage: with as many rows as kinds, and row i
// holding kind number i, no kind can be missing or listed twice.
TEST(EditError, EveryVariantHasItsTextAndForm)
{
    std::vector<Row> rows = every_variant();
    // Stops the test here on a mismatch, since one missing or extra row would shift the later
    // positions and bury the real cause under a failure for each of them.
    ASSERT_EQ(rows.size(), edit_error_kind_count);
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        // Names the row in any failure below, because the checks are non-fatal and the loop
        // carries on through the remaining rows.
        SCOPED_TRACE(rows[i].form);
        // Row 0 must be invalid_timestamps, row 1 context_value and so on, so reordering the
        // enumerators without the rows fails here even when all the texts are right.
        EXPECT_EQ(static_cast<std::size_t>(rows[i].error.kind()), i);
        EXPECT_EQ(rows[i].error.message(), rows[i].text);
        EXPECT_EQ(debug_text(rows[i].error), rows[i].form);
    }
}

// The layout rule under test: each level of nesting indents by four more spaces, each field or
// wrapped value ends with a comma, even the last, and a kind without detail stays on one line with
// no brackets.
TEST(EditError, MultiLineFormsIndentNestedValues)
{
    // Has no separate message text, since only the debug layout differs between the one-line and
    // the multi-line form.
    struct Case
    {
        EditError error;
        std::string expected;
    };
    // In the clip_not_found case the id field sits at four spaces, its uuid at eight, and the
    // closing bracket returns to four. An id therefore opens up like any other wrapper, while
    // plain numbers and enum names stay on their field's line. The last case holds the three
    // characters a, backslash, b, and the debug text doubles the backslash.
    const Case cases[] = {
        {EditError(K::invalid_value), "InvalidValue"},
        {EditError(K::clip_not_found, id_of<ClipId>(0x11)),
         "ClipNotFound {\n    id: ClipId(\n        " + u1 + ",\n    ),\n}"},
        {EditError(K::lane_index_out_of_range, EditError::IndexPastEnd{7, 6}),
         "LaneIndexOutOfRange {\n    index: 7,\n    len: 6,\n}"},
        {EditError(K::clip_insertion,
                   ClipInsertError{ClipInsertError::LocationError{TreeInsertError::parent_not_found}}),
         "ClipInsertion(\n    LocationError(\n        ParentNotFound,\n    ),\n)"},
        {EditError(K::wrong_clip_kind,
                   EditError::WrongKind{id_of<ClipId>(0x11), ClipCoreKind::choice, ClipCoreKind::timeline}),
         "WrongClipKind {\n    clip: ClipId(\n        " + u1 +
             ",\n    ),\n    expected: Choice,\n    actual: Timeline,\n}"},
        {EditError(K::invalid_timestamps, std::string("a\\b")),
         "InvalidTimestamps {\n    message: \"a\\\\b\",\n}"},
    };
    // No trace is needed to find a failing case, because the failure prints both texts and each
    // begins with the name of its kind.
    for (const Case& c : cases)
        EXPECT_EQ(debug_text_multi_line(c.error), c.expected);
}

// cause() gives back the inner error for kinds that wrap one and nothing for the rest. It returns
// an optional, and comparing that with a plain Cause is false when it is empty, so each such line
// checks presence and content at once.
TEST(EditError, CausesAreTheWrappedErrors)
{
    // Used for the two-step chain below: an edit refusal around an insertion refusal around a tree
    // refusal.
    ClipInsertError located{ClipInsertError::LocationError{TreeInsertError::folder_id_taken}};
    // One tick below zero, the smallest negative length there is.
    NegativeBodyLength body{Beats{-1}};

    // The Cause is built from the enum value itself, so a tree move refusal must come back as a
    // TreeMoveError and not as one of the other tree error types.
    EXPECT_EQ(EditError(K::tree_move, TreeMoveError::entry_not_found).cause(),
              EditError::Cause(TreeMoveError::entry_not_found));
    EXPECT_EQ(EditError(K::tree_insertion, TreeInsertError::parent_not_found).cause(),
              EditError::Cause(TreeInsertError::parent_not_found));
    EXPECT_EQ(EditError(K::remove_folder, TreeRemoveFolderError::folder_not_found).cause(),
              EditError::Cause(TreeRemoveFolderError::folder_not_found));
    EXPECT_EQ(EditError(K::negative_body_length, body).cause(), EditError::Cause(body));
    // Only the outermost layer is taken off: the cause is the whole AssetReadError, not the audio
    // error inside it.
    EXPECT_EQ(EditError(K::asset_import, unreadable_import()).cause(), EditError::Cause(unreadable_import()));

    // The chain from the edit through the insertion to the tree's refusal.
    std::optional<EditError::Cause> insertion = EditError(K::clip_insertion, located).cause();
    // Fatal on purpose, since the next line dereferences the optional, which is undefined when it
    // is empty.
    ASSERT_TRUE(insertion.has_value());
    // Also fatal, because std::get below throws when the variant holds another type.
    ASSERT_TRUE(std::holds_alternative<ClipInsertError>(*insertion));
    // The second step down the chain asks the insertion error for its own cause. The edit refusal
    // hands out one layer at a time and does not skip to the tree's refusal.
    EXPECT_EQ(std::get<ClipInsertError>(*insertion).cause(), TreeInsertError::folder_id_taken);
    // An insertion refused because the id is taken has no tree error behind it, so the chain ends
    // there.
    EXPECT_EQ(ClipInsertError{ClipInsertError::IdAlreadyTaken{}}.cause(), std::nullopt);

    // This kind does carry another error value, yet reports no cause, unlike the wrapping kinds
    // above. Code that walks the causes will not meet the ContextValuesError.
    ContextValuesError missing{ContextValuesError::Missing{ContextKind::tempo}};
    EXPECT_EQ(EditError(K::context_value, missing).cause(), std::nullopt);
    // An id is a detail of the refusal and not an error, so it is not offered as a cause.
    EXPECT_EQ(EditError(K::clip_not_found, id_of<ClipId>(0x11)).cause(), std::nullopt);
    EXPECT_EQ(EditError(K::already_connected).cause(), std::nullopt);
}

// The layer below EditError follows the same pattern: the debug text nests the wrapped error, and
// cause() returns it.
TEST(AssetReadError, FormsAndCauses)
{
    // The arguments are kind, message and code, while the debug text below prints kind, code and
    // message.
    auto io_failure = wobrix::io::format::DecoderError::io(wobrix::io::format::IoErrorKind::permission_denied,
                                                           "Permission denied", 13);
    AssetReadError io{AssetReadError::Io{io_failure}};
    EXPECT_EQ(debug_text(io), "Io(Io { kind: PermissionDenied, code: 13, message: \"Permission denied\" })");
    // The whole decoder error comes back, with its kind, code and message, and not only the kind.
    EXPECT_EQ(io.cause(), AssetReadError::Cause(io_failure));
    EXPECT_EQ(debug_text(unreadable_import()), "Audio(Unreadable { path: \"in/a.wav\", reason: \"\" })");
    // The expected value is spelled out here rather than taken from the helper, so the check does
    // not depend on how unreadable_import() nests its layers.
    EXPECT_EQ(unreadable_import().cause(),
              AssetReadError::Cause(AudioReadError{AudioReadError::Unreadable{"in/a.wav", ""}}));
}

// The constructor accepts any detail type at compile time, so pairing a kind with the wrong id
// type compiles and ends the process at run time. Here clip_not_found needs a ClipId and gets a
// StepId of the same bytes, so only the type can tell them apart.
TEST(EditErrorDeathTest, RefusesADetailOfAnotherKind)
{
    // The statement runs in a child process, so the abort does not end the test run. The text is a
    // pattern searched for in the child's error output, and changing the wording in the
    // constructor breaks this test.
    EXPECT_DEATH(EditError(K::clip_not_found, id_of<StepId>(0x11)),
                 "backend::workspace::project::document: an edit refusal holds another detail than its kind");
}

} // namespace workspace_project_document_edit_error_test
