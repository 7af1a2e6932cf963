// The texts the request readers name a wrong shape by, listed once, against the tables and text constants
// that give them: every struct variant of every request union, the plain records, the adjacently tagged
// enumerations, and the tag and key texts, those no JSON reaches included.

#include "backend/src/protocol/project_mutation/project_mutation.h"
#include "backend/src/protocol/request/audio_engine_command.h"
#include "backend/src/protocol/request/clip_values.h"
#include "backend/src/protocol/request/input_paths.h"
#include "backend/src/protocol/request/model_codecs.h"
#include "backend/src/protocol/request/mutation.h"
#include "backend/src/protocol/request/query.h"
#include "base/src/json/messages.h"
#include "base/src/json/union.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace protocol_request_expected_shapes_test
{

namespace request = backend::protocol::request;
namespace wire = backend::protocol::request::wire;
namespace pm = backend::protocol::project_mutation;

// Joins one prefix to each name. The views are needed only during the call, because every returned
// string owns its text. Prefix "struct variant LoadMode::" with "Stream" gives "struct variant
// LoadMode::Stream".
std::vector<std::string> named(std::string_view prefix, std::initializer_list<std::string_view> names)
{
    std::vector<std::string> texts;
    for (std::string_view name : names)
        texts.push_back(std::string(prefix) + std::string(name));
    return texts;
}

// The hand-written side of the comparison, kept apart from the tables so that a renamed, added or
// dropped variant shows up as a difference. Repeats are kept on purpose: the result is a vector,
// and the test finds a duplicate by comparing its size with that of a set.
std::vector<std::string> listed_texts()
{
    // Grouped by the union or kind that gives the texts. Variants without fields are left out, so
    // LoadMode lists Stream but not its in-memory variant, and NewClipArgs lists only Audio. The
    // ProjectMutation group holds 84 names and the groups before it 52 texts, which makes the 136
    // the test expects.
    const std::vector<std::vector<std::string>> groups = {
        {"variant identifier", "field identifier"},
        named("struct variant Source::", {"Input", "Context", "Modulator"}),
        named("struct variant ModulationMapping::", {"Number"}),
        named("struct variant InputPath::",
              {"CoreInput", "InstanceInput", "InstanceContext", "DeviceParam", "ModulatorParam"}),
        named("struct variant ChannelSource::", {"CoreOutput", "InstanceOutput"}),
        named("struct variant LoadMode::", {"Stream"}),
        named("struct variant PreviewPhase::", {"Move"}),
        named("struct variant AudioEngineMutation::", {"ActivateProject", "SetDeviceSampleRate"}),
        named("struct variant Command::", {"AudioEngine"}),
        named("struct variant AudioEngineCommand::",
              {"TriggerClip", "KillVoice", "PreviewInputValue", "PreviewModulationDepth", "SetVoiceParam",
               "PreviewNoteOn", "PreviewNoteOff"}),
        named("struct variant NewClipArgs::", {"Audio"}),
        named("struct variant Query::", {"AudioEngine", "Project", "Asset"}),
        named("struct variant ProjectQuery::",
              {"ClipboardContent", "CopyDevices", "InputPathName", "HandedTempo", "AudioPeaks"}),
        named("struct variant Mutation::", {"Project", "AudioEngine", "Workspace", "Recents", "Settings"}),
        named("struct variant WorkspaceMutation::", {"OpenProject", "OpenCopy"}),
        named("struct variant ClipTreeEntry::", {"Clip", "Folder"}),
        named("struct variant SettingsMutation::", {"SetDefaultAuthors", "SetOutputDevice", "SetBufferSize"}),
        {"struct ClipColor", "struct VoiceParamOverride", "struct OutputDevice"},
        {"adjacently tagged enum InputSetting", "adjacently tagged enum ScalarValue",
         "adjacently tagged enum ChannelType"},
        named("struct variant ProjectMutation::", {"SaveAs",
                                                   "Transaction",
                                                   "ImportAsset",
                                                   "ReloadAsset",
                                                   "DocumentInsertNewClip",
                                                   "DocumentRemoveEntries",
                                                   "DocumentInsertFolder",
                                                   "DocumentMoveEntries",
                                                   "DocumentRenameFolder",
                                                   "DocumentSetName",
                                                   "DocumentSetAuthors",
                                                   "DocumentSetDescription",
                                                   "DocumentSetSampleRate",
                                                   "DocumentSetContextValue",
                                                   "SetFolderExpansion",
                                                   "ClipRename",
                                                   "ClipSetDescription",
                                                   "ClipSetColor",
                                                   "ClipSetPublic",
                                                   "AudioSetHeadStart",
                                                   "AudioSetBodyStart",
                                                   "AudioSetTailStart",
                                                   "AudioSetTailEnd",
                                                   "AudioSetLoadMode",
                                                   "NotesInsert",
                                                   "NotesRemove",
                                                   "NotesMove",
                                                   "NotesResize",
                                                   "NotesSetVelocity",
                                                   "NotesSetBodyLength",
                                                   "SequenceInsertStage",
                                                   "SequenceRemoveStage",
                                                   "SequenceMoveStage",
                                                   "ChoiceInsertOption",
                                                   "ChoiceRemoveOption",
                                                   "ChoiceMoveOption",
                                                   "ChoiceSetMode",
                                                   "LoopSetMode",
                                                   "LoopReplaceChild",
                                                   "StackInsertLayer",
                                                   "StackRemoveLayer",
                                                   "StackMoveLayer",
                                                   "TimelineInsertLane",
                                                   "TimelineRemoveLane",
                                                   "TimelineMoveLane",
                                                   "TimelineRenameLane",
                                                   "TimelineNameLaneAfter",
                                                   "TimelineSetBodyLength",
                                                   "TimelinePlaceClip",
                                                   "TimelineRemoveItem",
                                                   "TimelineMoveItem",
                                                   "TimelineCopyItem",
                                                   "InsertInput",
                                                   "RemoveInput",
                                                   "MoveInput",
                                                   "RenameInput",
                                                   "SetInputDescription",
                                                   "SetInputSetting",
                                                   "InsertModulator",
                                                   "RemoveModulator",
                                                   "RenameModulator",
                                                   "ConnectSource",
                                                   "DisconnectSource",
                                                   "SetModulationMapping",
                                                   "SetInputValue",
                                                   "SetInputBase",
                                                   "ClearInstanceContext",
                                                   "ClearInputBase",
                                                   "MixerInsertChannel",
                                                   "MixerRemoveChannel",
                                                   "MixerRenameChannel",
                                                   "MixerSetChannelDataType",
                                                   "MixerInsertOutput",
                                                   "MixerRemoveOutput",
                                                   "MixerInsertDevice",
                                                   "MixerPasteDevices",
                                                   "MixerRemoveStep",
                                                   "MixerMoveStep",
                                                   "MixerMoveToParent",
                                                   "MixerSetStepBypassed",
                                                   "MixerSetStepLabel",
                                                   "ConnectChannel",
                                                   "DisconnectChannel",
                                                   "ConnectInstanceOutputs"}),
    };
    // Flattens the groups in the order they are written. Order has no effect on the test, which
    // compares sizes and membership.
    std::vector<std::string> texts;
    for (const auto& group : groups)
        texts.insert(texts.end(), group.begin(), group.end());
    return texts;
}

// A union's texts from its table: each struct variant's, or the enumeration's own when adjacently tagged.
template <class U> void add_union_texts(std::set<std::string>& texts)
{
    // The reference has to be constexpr because the number of names below becomes a template
    // argument, which must be known at compile time.
    constexpr auto& table = base::json::union_table<U>;
    // The enumeration's own text is added once, whatever its number of variants. Control then goes
    // on to the alternatives, so an adjacently tagged union that had a record alternative would
    // add that text too.
    if (table.tagging == base::json::Tagging::adjacent)
        texts.insert("adjacently tagged enum " + std::string(table.name));
    // Visits every variant index at compile time through a fold over the comma operator. For
    // ClipTreeEntry the indices are 0 and 1, which give the Clip and Folder texts. The name and
    // the alternative are both looked up by I, so the table's names must stand in the same order
    // as the union's alternatives.
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        (
            [&]
            {
                // The test is made per alternative in a lambda of its own, because if constexpr
                // has to depend on one index at a time. An alternative without a record table adds
                // nothing, which is how variants without fields drop out. The text comes from
                // Subject instead of being assembled here, so the comparison covers its wording as
                // well as the table's names.
                if constexpr (base::json::HasRecordTable<base::json::detail::Alternative<U, I>>)
                    texts.insert(base::json::Subject{table.name, table.names[I]}.text());
            }(),
            ...);
    }
    (std::make_index_sequence<table.names.size()>{});
}

// A plain record has no variant, so the second part of the Subject is left empty and the text
// names the struct alone, as in "struct ClipColor".
template <class R> void add_record_text(std::set<std::string>& texts)
{
    texts.insert(base::json::Subject{base::json::record_table<R>.name, {}}.text());
}

// Every request union and record the readers read, unit-only unions included, which give no text.
std::set<std::string> table_texts()
{
    // The set starts with the two identifier texts, which come from text constants and not from a
    // union or record table. Being a set, it would hide a text given by two tables; duplicates are
    // looked for on the listed side only.
    std::set<std::string> texts = {std::string(base::json::text::expect_variant_identifier),
                                   std::string(base::json::text::expect_field_identifier)};
    // Each union has to be named here by hand for its texts to be compared. If a union is listed
    // above but not named here, its texts fail as given by no table.
    add_union_texts<wire::Source>(texts);
    add_union_texts<wire::ModulationMapping>(texts);
    add_union_texts<request::InputPath>(texts);
    add_union_texts<request::ChannelSource>(texts);
    add_union_texts<wire::LoadMode>(texts);
    // Unions without struct variants are visited all the same. If one of them gains a variant with
    // fields, its text appears here and fails the test until it is listed.
    add_union_texts<wire::LoopMode>(texts);
    add_union_texts<wire::ChoiceMode>(texts);
    add_union_texts<request::PreviewPhase>(texts);
    add_union_texts<request::AudioEngineMutation>(texts);
    add_union_texts<request::AudioEngineCommand>(texts);
    add_union_texts<wire::NewClipArgs>(texts);
    add_union_texts<request::Query>(texts);
    add_union_texts<request::AudioEngineQuery>(texts);
    add_union_texts<request::AssetQuery>(texts);
    add_union_texts<request::ProjectQuery>(texts);
    add_union_texts<request::Mutation>(texts);
    add_union_texts<request::WorkspaceMutation>(texts);
    add_union_texts<request::RecentsMutation>(texts);
    add_union_texts<wire::ClipTreeEntry>(texts);
    add_union_texts<wire::SettingsMutation>(texts);
    // These three are the ones listed as adjacently tagged, so each is expected to give one text
    // for the whole enumeration and none for its variants.
    add_union_texts<wire::InputSetting>(texts);
    add_union_texts<wire::ScalarValue>(texts);
    add_union_texts<wire::ChannelType>(texts);
    add_union_texts<pm::ProjectMutation>(texts);
    // Records are not unions and have no variant names to walk, so they go through the other
    // helper, one text for each.
    add_record_text<request::ClipColor>(texts);
    add_record_text<request::VoiceParamOverride>(texts);
    add_record_text<wire::OutputDevice>(texts);
    return texts;
}

// Compares the two sides in both directions, since a one-way check would miss either a stale
// listed text or a new table text. The checks are EXPECT macros, so one run reports every
// difference instead of stopping at the first.
TEST(ExpectedShapeTexts, EveryListedTextComesFromATableAndEveryTableTextIsListed)
{
    const std::vector<std::string> listed = listed_texts();
    // Serves twice: its size shows whether a text is listed more than once, and it answers the
    // lookups for the table texts further down.
    const std::set<std::string> unique(listed.begin(), listed.end());
    // The total is fixed by hand, so adding or removing a listed text means changing this number
    // too. It guards the list itself: a text lost from the list and from table_texts together
    // would pass both loops but not this line.
    EXPECT_EQ(listed.size(), 136u);
    EXPECT_EQ(unique.size(), listed.size()) << "a text is listed twice";

    // The shell's command envelope declares this one beside its reader.
    const std::string envelope = "struct variant Command::AudioEngine";
    // With 136 listed texts and one of them exempt, the tables must give the remaining 135 for
    // both loops to pass.
    const std::set<std::string> from_tables = table_texts();
    for (const std::string& text : listed)
    {
        // The envelope's text is listed and counted like the others, but no table named in
        // table_texts gives it, so looking it up would fail.
        if (text != envelope)
        {
            EXPECT_TRUE(from_tables.contains(text)) << "no table gives " << text;
        }
    }
    // The reverse direction needs no exemption, because a text that comes from a table must always
    // be listed.
    for (const std::string& text : from_tables)
        EXPECT_TRUE(unique.contains(text)) << "a table gives the unlisted " << text;
    // Keeps the exemption honest: if one of the tables visited here began to give the envelope's
    // text, this fails and shows that the special case in the loop above is no longer needed.
    EXPECT_FALSE(from_tables.contains(envelope));
}

} // namespace protocol_request_expected_shapes_test
