#pragma once
// One edit of, or command on, an open project as the front end sends it: tagged by "action" (a name, or its
// index in declaration order), anywhere in an object or first in an array, the rest handed to the chosen
// record's table. Reading checks the form only; ids are looked up by the dispatch and the planner. Any
// thread; no state.

#include "backend/src/protocol/project_mutation/clip_mutations.h"
#include "backend/src/protocol/project_mutation/container_mutations.h"
#include "backend/src/protocol/project_mutation/document_mutations.h"
#include "backend/src/protocol/project_mutation/input_mutations.h"
#include "backend/src/protocol/project_mutation/mixer_channel_mutations.h"
#include "backend/src/protocol/project_mutation/mixer_step_mutations.h"
#include "backend/src/protocol/project_mutation/modulation_mutations.h"
#include "backend/src/protocol/project_mutation/notes_mutations.h"
#include "backend/src/protocol/project_mutation/project_mutations.h"
#include "backend/src/protocol/project_mutation/routing_mutations.h"
#include "backend/src/protocol/project_mutation/timeline_mutations.h"
#include "backend/src/protocol/project_mutation/value_mutations.h"
#include "base/src/json/union.h"
#include "base/src/json/value.h"
#include "base/src/result.h"

#include <cstddef>
#include <type_traits>
#include <variant>
#include <vector>

namespace backend::protocol::project_mutation
{

struct Undo
{
    friend bool operator==(const Undo&, const Undo&) = default;
};

struct Redo
{
    friend bool operator==(const Redo&, const Redo&) = default;
};

// The alternatives in the order that numbers the actions: the order is part of the protocol.
struct ProjectMutation
    : std::variant<Undo, Redo, SaveAs, Transaction, ImportAsset, ReloadAsset, DocumentInsertNewClip,
                   DocumentRemoveEntries, DocumentInsertFolder, DocumentMoveEntries, DocumentRenameFolder,
                   DocumentSetName, DocumentSetAuthors, DocumentSetDescription, DocumentSetSampleRate,
                   DocumentSetContextValue, SetFolderExpansion, ClipRename, ClipSetDescription, ClipSetColor,
                   ClipSetPublic, AudioSetHeadStart, AudioSetBodyStart, AudioSetTailStart, AudioSetTailEnd,
                   AudioSetLoadMode, NotesInsert, NotesRemove, NotesMove, NotesResize, NotesSetVelocity,
                   NotesSetBodyLength, SequenceInsertStage, SequenceRemoveStage, SequenceMoveStage,
                   ChoiceInsertOption, ChoiceRemoveOption, ChoiceMoveOption, ChoiceSetMode, LoopSetMode,
                   LoopReplaceChild, StackInsertLayer, StackRemoveLayer, StackMoveLayer, TimelineInsertLane,
                   TimelineRemoveLane, TimelineMoveLane, TimelineRenameLane, TimelineNameLaneAfter,
                   TimelineSetBodyLength, TimelinePlaceClip, TimelineRemoveItem, TimelineMoveItem,
                   TimelineCopyItem, InsertInput, RemoveInput, MoveInput, RenameInput, SetInputDescription,
                   SetInputSetting, InsertModulator, RemoveModulator, RenameModulator, ConnectSource,
                   DisconnectSource, SetModulationMapping, SetInputValue, SetInputBase, ClearInstanceContext,
                   ClearInputBase, MixerInsertChannel, MixerRemoveChannel, MixerRenameChannel,
                   MixerSetChannelDataType, MixerInsertOutput, MixerRemoveOutput, MixerInsertDevice,
                   MixerPasteDevices, MixerRemoveStep, MixerMoveStep, MixerMoveToParent, MixerSetStepBypassed,
                   MixerSetStepLabel, ConnectChannel, DisconnectChannel, ConnectInstanceOutputs>
{
    using variant::variant;

    ProjectMutation() = default;
    // Built out of line: each unit that copied, moved or destroyed an 86-way variant compiled all of it.
    ProjectMutation(const ProjectMutation&);
    ProjectMutation(ProjectMutation&&) noexcept;
    ProjectMutation& operator=(const ProjectMutation&);
    ProjectMutation& operator=(ProjectMutation&&) noexcept;
    ~ProjectMutation();
};

constexpr auto json_union(std::type_identity<ProjectMutation>)
{
    using base::json::variant;
    return base::json::internal_union<ProjectMutation>(
        "ProjectMutation", "action", variant<0>("undo"), variant<1>("redo"), variant<2>("save_as"),
        variant<3>("transaction"), variant<4>("import_asset"), variant<5>("reload_asset"),
        variant<6>("document_insert_new_clip"), variant<7>("document_remove_entries"),
        variant<8>("document_insert_folder"), variant<9>("document_move_entries"),
        variant<10>("document_rename_folder"), variant<11>("document_set_name"),
        variant<12>("document_set_authors"), variant<13>("document_set_description"),
        variant<14>("document_set_sample_rate"), variant<15>("document_set_context_value"),
        variant<16>("set_folder_expansion"), variant<17>("clip_rename"), variant<18>("clip_set_description"),
        variant<19>("clip_set_color"), variant<20>("clip_set_public"), variant<21>("audio_set_head_start"),
        variant<22>("audio_set_body_start"), variant<23>("audio_set_tail_start"),
        variant<24>("audio_set_tail_end"), variant<25>("audio_set_load_mode"), variant<26>("notes_insert"),
        variant<27>("notes_remove"), variant<28>("notes_move"), variant<29>("notes_resize"),
        variant<30>("notes_set_velocity"), variant<31>("notes_set_body_length"),
        variant<32>("sequence_insert_stage"), variant<33>("sequence_remove_stage"),
        variant<34>("sequence_move_stage"), variant<35>("choice_insert_option"),
        variant<36>("choice_remove_option"), variant<37>("choice_move_option"),
        variant<38>("choice_set_mode"), variant<39>("loop_set_mode"), variant<40>("loop_replace_child"),
        variant<41>("stack_insert_layer"), variant<42>("stack_remove_layer"), variant<43>("stack_move_layer"),
        variant<44>("timeline_insert_lane"), variant<45>("timeline_remove_lane"),
        variant<46>("timeline_move_lane"), variant<47>("timeline_rename_lane"),
        variant<48>("timeline_name_lane_after"), variant<49>("timeline_set_body_length"),
        variant<50>("timeline_place_clip"), variant<51>("timeline_remove_item"),
        variant<52>("timeline_move_item"), variant<53>("timeline_copy_item"), variant<54>("insert_input"),
        variant<55>("remove_input"), variant<56>("move_input"), variant<57>("rename_input"),
        variant<58>("set_input_description"), variant<59>("set_input_setting"),
        variant<60>("insert_modulator"), variant<61>("remove_modulator"), variant<62>("rename_modulator"),
        variant<63>("connect_source"), variant<64>("disconnect_source"),
        variant<65>("set_modulation_mapping"), variant<66>("set_input_value"), variant<67>("set_input_base"),
        variant<68>("clear_instance_context"), variant<69>("clear_input_base"),
        variant<70>("mixer_insert_channel"), variant<71>("mixer_remove_channel"),
        variant<72>("mixer_rename_channel"), variant<73>("mixer_set_channel_data_type"),
        variant<74>("mixer_insert_output"), variant<75>("mixer_remove_output"),
        variant<76>("mixer_insert_device"), variant<77>("mixer_paste_devices"),
        variant<78>("mixer_remove_step"), variant<79>("mixer_move_step"), variant<80>("mixer_move_to_parent"),
        variant<81>("mixer_set_step_bypassed"), variant<82>("mixer_set_step_label"),
        variant<83>("connect_channel"), variant<84>("disconnect_channel"),
        variant<85>("connect_instance_outputs"));
}

// One mutation from a buffered tree (a request's `mutation`, or an element of a transaction's list).
base::Result<ProjectMutation> deserialize_project_mutation(const base::json::Value& content);
// The variant index an action names: a name, or an unsigned index below the number of actions.
base::Result<std::size_t> deserialize_project_mutation_tag(const base::json::Value& action);
// An array of mutations in order; the first element refused ends the read with its error.
base::Result<std::vector<ProjectMutation>> deserialize_mutation_list(const base::json::Value& content);

} // namespace backend::protocol::project_mutation

namespace base::json
{

// Read and written out of line, so that the readers of all the variants are made once.
template <> struct Codec<backend::protocol::project_mutation::ProjectMutation>
{
    static Result<void> read(Source& source, backend::protocol::project_mutation::ProjectMutation& out);
    static void write(Writer& writer, const backend::protocol::project_mutation::ProjectMutation& value);
};

} // namespace base::json
