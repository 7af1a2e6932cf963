// The planner's entry on the planning fixture: every planned kind reaches its own arm, the project-level
// kinds and a whole transaction stop the program, a transaction's steps see the document the earlier steps
// left, and the asset files a project lists.

#include "backend/src/planner/plan_mutation.h"

#include "backend/src/planner/asset_file_paths.h"
#include "backend/tests/planner/planning_fixture.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace planner_plan_mutation_test
{

namespace cd = corvane::document;
namespace pm = backend::protocol::project_mutation;
namespace wire = backend::protocol::request;
namespace fixture_ids = document_edit_fixture::ids;
namespace core_ids = core_edit_fixture::ids;
namespace ids = planning_fixture::ids;
using backend::planner::plan_mutation;
using backend::workspace::project::PlannedEdit;
using cd::clip::core::notes::NoteId;
using planning_fixture::AppliedPlan;
using planning_fixture::label_of;
using planning_fixture::ScriptedDraws;

const NoteId note = fixture_ids::id<NoteId>(0xb1);
const cd::AssetId new_asset = fixture_ids::id<cd::AssetId>(0xb2);
const cd::ClipId missing_clip = fixture_ids::id<cd::ClipId>(0xb3);

base::Uuid drawn(std::uint8_t last)
{
    return fixture_ids::id<cd::ClipId>(last).uuid;
}

// The planning document with one note on the lead, a prepared import, and enough draws for any one plan.
struct Held
{
    planning_fixture::PlanningInputs held{planning_fixture::planning_document(),
                                          backend::settings::Settings{},
                                          std::nullopt,
                                          {},
                                          ScriptedDraws{}};

    Held()
    {
        held.imports.emplace(new_asset, *held.document.assets.get(fixture_ids::kick_asset));
        const AppliedPlan added = planning_fixture::apply_plan(
            held.document, plan(pm::NotesInsert{fixture_ids::lead, note, 1.0, 1.0, 60.0f, 0.5f}).value());
        EXPECT_FALSE(added.refusal.has_value());
    }

    base::Result<PlannedEdit, backend::workspace::project::MutationError> plan(pm::ProjectMutation mutation)
    {
        held.draws = ScriptedDraws{{drawn(0xc1), drawn(0xc2), drawn(0xc3), drawn(0xc4)}, {11, 12}};
        return plan_mutation(held.document, held.settings, held.project_folder, held.imports,
                             std::move(mutation), held.draws);
    }
};

// The plan's undo label, or the refusal's user text after "refused: ".
std::string outcome(const base::Result<PlannedEdit, backend::workspace::project::MutationError>& plan)
{
    return plan.ok() ? label_of(*plan) : "refused: " + plan.error().user_message();
}

struct DispatchCase
{
    pm::ProjectMutation mutation;
    std::string expected;
};

wire::InputPath lead_cutoff_param()
{
    return wire::input_path::DeviceParam{fixture_ids::lead_out, fixture_ids::lead_filter, "cutoff"};
}

std::vector<DispatchCase> dispatch_cases()
{
    using cd::clip::NewClipArgs;
    using cd::clip::inputs::InputSetting;
    using cd::clip::modulation::ModulationMapping;
    const cd::ClipId lead = fixture_ids::lead;
    const cd::ClipId layers = fixture_ids::layers;
    const cd::ClipId arrangement = core_ids::arrangement;
    const cd::ClipInputId new_input = fixture_ids::id<cd::ClipInputId>(0xd1);
    const cd::ModulatorId new_modulator = fixture_ids::id<cd::ModulatorId>(0xd2);
    const cd::InstanceId new_instance = fixture_ids::id<cd::InstanceId>(0xd3);
    const cd::LaneId new_lane = fixture_ids::id<cd::LaneId>(0xd4);
    const cd::ChannelId new_channel = fixture_ids::id<cd::ChannelId>(0xd5);
    const cd::StepId new_step = fixture_ids::id<cd::StepId>(0xd6);
    const cd::Source lfo = cd::Source::modulator(fixture_ids::lead_lfo);
    const ModulationMapping half{ModulationMapping::Number{0.5f}};
    const wire::ChannelSource kick_layer_out{
        wire::channel_source::InstanceOutput{fixture_ids::kick_layer, fixture_ids::kick_out.to_string()}};
    return {
        {pm::ImportAsset{new_asset, "kick.wav"}, "Import Audio"},
        {pm::ReloadAsset{fixture_ids::kick_asset},
         "refused: project must be saved before its assets can be imported or reloaded"},
        {pm::DocumentInsertNewClip{
             fixture_ids::id<cd::ClipId>(0xd7), {NewClipArgs::Notes{}}, std::nullopt, std::nullopt},
         "Add Clip"},
        {pm::DocumentRemoveEntries{{cd::tree::ClipTreeEntry::folder(fixture_ids::sketches)}}, "Delete Items"},
        {pm::DocumentInsertFolder{fixture_ids::id<cd::FolderId>(0xd8), "Bass", std::nullopt, std::nullopt},
         "Add Folder"},
        {pm::DocumentMoveEntries{{cd::tree::ClipTreeEntry::clip(lead)}, fixture_ids::sketches, std::nullopt},
         "Move Items"},
        {pm::DocumentRenameFolder{fixture_ids::sketches, "Ideas"}, "Rename Folder"},
        {pm::DocumentSetName{"Night Drive"}, "Rename Project"},
        {pm::DocumentSetAuthors{{"Ana"}}, "Set Authors"},
        {pm::DocumentSetDescription{"A sketch"}, "Edit Description"},
        {pm::DocumentSetSampleRate{wire::SampleRate::hz_44100}, "Change Sample Rate"},
        {pm::DocumentSetContextValue{cd::clip::context::ContextKind::tempo, cd::ScalarValue::decimal(96.0f)},
         "Change Tempo"},
        {pm::ClipRename{lead, "Hook"}, "Rename Clip"},
        {pm::ClipSetDescription{lead, "bright"}, "Edit Clip Description"},
        {pm::ClipSetColor{lead, {3}}, "Set Clip Color"},
        {pm::ClipSetPublic{lead, true}, "Set Clip Visibility"},
        {pm::AudioSetHeadStart{fixture_ids::kick, 1}, "Set Head Start"},
        {pm::AudioSetBodyStart{fixture_ids::kick, 2}, "Set Body Start"},
        {pm::AudioSetTailStart{fixture_ids::kick, 3}, "Set Tail Start"},
        {pm::AudioSetTailEnd{fixture_ids::kick, 4}, "Set Tail End"},
        {pm::AudioSetLoadMode{fixture_ids::kick,
                              cd::clip::core::audio::LoadMode{cd::clip::core::audio::LoadMode::Stream{500}}},
         "Set Streaming"},
        {pm::NotesInsert{lead, fixture_ids::id<NoteId>(0xd9), 3.0, 1.0, 64.0f, 0.5f}, "Add Note"},
        {pm::NotesRemove{lead, note}, "Delete Note"},
        {pm::NotesMove{lead, note, 2.0, 62.0f}, "Move Note"},
        {pm::NotesResize{lead, note, 0.5}, "Resize Note"},
        {pm::NotesSetVelocity{lead, note, 0.25f}, "Set Note Velocity"},
        {pm::NotesSetBodyLength{lead, 8.0}, "Set Body Length"},
        {pm::SequenceInsertStage{core_ids::verses, lead, new_instance, 0}, "Add Stage"},
        {pm::SequenceRemoveStage{core_ids::verses, core_ids::verse_a}, "Remove Stage"},
        {pm::SequenceMoveStage{core_ids::verses, core_ids::verse_a, 2}, "Move Stage"},
        {pm::ChoiceInsertOption{core_ids::pick, lead, new_instance, 0}, "Add Option"},
        {pm::ChoiceRemoveOption{core_ids::pick, core_ids::pick_a}, "Remove Option"},
        {pm::ChoiceMoveOption{core_ids::pick, core_ids::pick_a, 2}, "Move Option"},
        {pm::ChoiceSetMode{core_ids::pick, wire::ChoiceMode::random}, "Set Choice Mode"},
        {pm::LoopSetMode{core_ids::repeat, cd::clip::core::loop::LoopMode::forever}, "Set Loop Mode"},
        {pm::LoopReplaceChild{core_ids::idle, lead, new_instance}, "Replace Loop Content"},
        {pm::StackInsertLayer{layers, lead, new_instance, 0}, "Add Layer"},
        {pm::StackRemoveLayer{layers, fixture_ids::kick_layer}, "Remove Layer"},
        {pm::StackMoveLayer{layers, fixture_ids::kick_layer, 1}, "Move Layer"},
        {pm::TimelineInsertLane{arrangement, new_lane, 0}, "Insert Lane"},
        {pm::TimelineRemoveLane{arrangement, core_ids::drums_lane}, "Remove Lane"},
        {pm::TimelineMoveLane{arrangement, core_ids::drums_lane, 1}, "Move Lane"},
        {pm::TimelineRenameLane{arrangement, core_ids::drums_lane, "Beat"}, "Rename Lane"},
        {pm::TimelineNameLaneAfter{arrangement, core_ids::drums_lane, lead}, "Rename Lane"},
        {pm::TimelineSetBodyLength{arrangement, 32.0}, "Set Body Length"},
        {pm::TimelinePlaceClip{arrangement, lead, new_instance, core_ids::drums_lane, 8.0}, "Place Clip"},
        {pm::TimelineRemoveItem{arrangement, core_ids::kick_a}, "Remove Item"},
        {pm::TimelineMoveItem{arrangement, core_ids::kick_a, core_ids::drums_lane, 6.0}, "Move Item"},
        {pm::TimelineCopyItem{arrangement, core_ids::kick_a, new_instance, core_ids::drums_lane, 8.0},
         "Copy Item"},
        {pm::InsertInput{lead, new_input, cd::ValueKind::bool_, 0}, "Add Input"},
        {pm::RemoveInput{lead, fixture_ids::lead_gate}, "Remove Input"},
        {pm::MoveInput{lead, fixture_ids::lead_gate, 0}, "Move Input"},
        {pm::RenameInput{lead, fixture_ids::lead_gate, "Gate"}, "Rename Input"},
        {pm::SetInputDescription{lead, fixture_ids::lead_gate, "opens"}, "Edit Input Description"},
        {pm::SetInputSetting{lead, fixture_ids::lead_cutoff, InputSetting{InputSetting::Bipolar{true}}},
         "Set Input Setting"},
        {pm::InsertModulator{lead, new_modulator, wire::ModulatorKind::lfo, 0}, "Add Modulator"},
        {pm::RemoveModulator{lead, fixture_ids::lead_lfo}, "Remove Modulator"},
        {pm::RenameModulator{lead, fixture_ids::lead_lfo, "Wobble"}, "Rename Modulator"},
        {pm::ConnectSource{lead, cd::Source::input(fixture_ids::lead_cutoff), lead_cutoff_param(), half},
         "Connect Source"},
        {pm::DisconnectSource{lead, lfo, lead_cutoff_param()}, "Disconnect Source"},
        {pm::SetModulationMapping{lead, lfo, lead_cutoff_param(),
                                  ModulationMapping{ModulationMapping::Number{0.25f}}},
         "Set Modulation"},
        {pm::SetInputValue{lead, lead_cutoff_param(), cd::ScalarValue::decimal(0.75f)}, "Set Input Value"},
        {pm::SetInputBase{lead, lead_cutoff_param(), cd::Source::input(fixture_ids::lead_cutoff)},
         "Set Base"},
        {pm::ClearInstanceContext{layers, fixture_ids::kick_layer, cd::clip::context::ContextKind::tempo},
         "Inherit Tempo"},
        {pm::ClearInputBase{lead, wire::input_path::DeviceParam{fixture_ids::lead_out,
                                                                fixture_ids::lead_filter, "resonance"}},
         "Clear Base"},
        {pm::MixerInsertChannel{lead, new_channel, "Aux", 0, cd::data_type::ChannelType::notes()},
         "Add Channel"},
        {pm::MixerRemoveChannel{layers, ids::layers_bus}, "Remove Channel"},
        {pm::MixerRenameChannel{layers, ids::layers_bus, "Room"}, "Rename Channel"},
        {pm::MixerSetChannelDataType{layers, ids::layers_bus, cd::data_type::ChannelType::notes()},
         "Set Channel Type"},
        {pm::MixerInsertOutput{layers, ids::layers_bus}, "Add Output"},
        {pm::MixerRemoveOutput{layers, fixture_ids::layers_main}, "Remove Output"},
        {pm::MixerInsertDevice{lead, fixture_ids::lead_out, cd::clip::mixer::device::DeviceKind::gain, 0,
                               new_step},
         "Add Device"},
        {pm::MixerPasteDevices{lead, fixture_ids::lead_out, std::nullopt, "not a clipboard", {new_step}},
         "refused: the clipboard holds no Corvane content"},
        {pm::MixerRemoveStep{lead, fixture_ids::lead_out, fixture_ids::lead_gain}, "Remove Step"},
        {pm::MixerMoveStep{lead, fixture_ids::lead_out, fixture_ids::lead_gain, 0}, "Move Device"},
        {pm::MixerMoveToParent{fixture_ids::kick, fixture_ids::kick_out, fixture_ids::kick_gain, new_step},
         "Move Device to Parent"},
        {pm::MixerSetStepBypassed{lead, fixture_ids::lead_out, fixture_ids::lead_gain, true},
         "Bypass Device"},
        {pm::MixerSetStepLabel{lead, fixture_ids::lead_out, fixture_ids::lead_gain, "Level"},
         "Rename Device"},
        {pm::ConnectChannel{layers, kick_layer_out, ids::layers_bus}, "Connect Channel"},
        {pm::DisconnectChannel{layers, kick_layer_out, fixture_ids::layers_drums}, "Disconnect Channel"},
        {pm::ConnectInstanceOutputs{arrangement, core_ids::kick_a}, "Connect Outputs"},
    };
}

TEST(PlanMutation, HandsEveryPlannedKindToItsArm)
{
    std::vector<std::size_t> kinds;
    for (DispatchCase& row : dispatch_cases())
    {
        Held held;
        const std::size_t kind = row.mutation.index();
        kinds.push_back(kind);
        EXPECT_EQ(outcome(held.plan(std::move(row.mutation))), row.expected) << "kind " << kind;
    }
    // Every kind but the five the project handles itself, each once.
    std::vector<std::size_t> planned;
    for (std::size_t kind = 0; kind < std::variant_size_v<pm::ProjectMutation::variant>; ++kind)
        if (kind != 0 && kind != 1 && kind != 2 && kind != 3 && kind != 16)
            planned.push_back(kind);
    EXPECT_EQ(kinds, planned);
}

TEST(PlanMutationDeathTest, StopsForTheKindsThatAreNotPlanned)
{
    const struct
    {
        pm::ProjectMutation mutation;
        const char* message;
    } cases[] = {
        {pm::Undo{}, "not a document edit"},
        {pm::Redo{}, "not a document edit"},
        {pm::SaveAs{"elsewhere"}, "not a document edit"},
        {pm::SetFolderExpansion{fixture_ids::drums, true}, "not a document edit"},
        {pm::Transaction{"Both", {pm::DocumentSetName{"A"}}},
         "a transaction is planned step by step, not as one mutation"},
    };
    for (const auto& row : cases)
    {
        Held held;
        EXPECT_DEATH((void)held.plan(row.mutation), row.message) << "kind " << row.mutation.index();
    }
}

// Plans and applies the steps one at a time, as the project does; at the first refusal the steps applied
// before it are undone, newest first, and the refusal's text is returned.
std::optional<std::string> run_transaction(Held& held, std::vector<pm::ProjectMutation> steps)
{
    std::vector<std::vector<backend::workspace::project::document::DocumentEdit>> applied;
    for (pm::ProjectMutation& step : steps)
    {
        auto plan = held.plan(std::move(step));
        std::optional<std::string> refusal;
        if (!plan.ok())
            refusal = plan.error().user_message();
        else
        {
            AppliedPlan run = planning_fixture::apply_plan(held.held.document, std::move(*plan));
            if (run.refusal)
                refusal = run.refusal->message();
            else
                applied.push_back(std::move(run.undo));
        }
        if (refusal)
        {
            for (auto undo = applied.rbegin(); undo != applied.rend(); ++undo)
                planning_fixture::undo_plan(held.held.document, std::move(*undo));
            return refusal;
        }
    }
    return std::nullopt;
}

TEST(PlanMutationTransaction, EachStepSeesTheDocumentTheEarlierStepsLeft)
{
    using cd::clip::NewClipArgs;
    const cd::ClipId fresh = fixture_ids::id<cd::ClipId>(0xe1);
    const cd::FolderId folder = fixture_ids::id<cd::FolderId>(0xe2);
    const cd::LaneId lane = fixture_ids::id<cd::LaneId>(0xe3);
    const cd::InstanceId item = fixture_ids::id<cd::InstanceId>(0xe4);
    const auto new_notes = [](cd::ClipId id) {
        return pm::DocumentInsertNewClip{id, {NewClipArgs::Notes{}}, std::nullopt, std::nullopt};
    };

    Held created_then_removed;
    EXPECT_EQ(run_transaction(
                  created_then_removed,
                  {new_notes(fresh), pm::DocumentRemoveEntries{{cd::tree::ClipTreeEntry::clip(fresh)}}}),
              std::nullopt);
    EXPECT_EQ(created_then_removed.held.document.clip(fresh), nullptr);

    Held filled;
    EXPECT_EQ(run_transaction(filled, {pm::DocumentInsertFolder{folder, "Bass", std::nullopt, std::nullopt},
                                       pm::DocumentInsertNewClip{fresh, {NewClipArgs::Notes{}}, folder, 0}}),
              std::nullopt);
    EXPECT_EQ(filled.held.document.clip_tree.locate(cd::tree::ClipTreeEntry::clip(fresh)),
              (cd::tree::TreePlace{folder, 0}));

    Held lane_filled;
    EXPECT_EQ(run_transaction(lane_filled, {pm::TimelineInsertLane{core_ids::arrangement, lane, 0},
                                            pm::TimelinePlaceClip{core_ids::arrangement, fixture_ids::lead,
                                                                  item, lane, 1.0}}),
              std::nullopt);
    const std::string with_item = document_edit_fixture::stored_text(lane_filled.held.document);
    EXPECT_NE(with_item.find(item.to_string()), std::string::npos);
}

TEST(PlanMutationTransaction, ALaterRefusalLeavesTheStoredTextAsBefore)
{
    const cd::ClipId fresh = fixture_ids::id<cd::ClipId>(0xe1);
    const struct
    {
        const char* name;
        pm::ProjectMutation refused_step;
    } cases[] = {
        {"a clip the planner does not find", pm::ClipRename{missing_clip, "Gone"}},
        {"a note the new clip lacks", pm::NotesRemove{fresh, fixture_ids::id<NoteId>(0xe5)}},
    };
    for (const auto& row : cases)
    {
        Held held;
        const std::string before = document_edit_fixture::stored_text(held.held.document);
        const auto refusal = run_transaction(
            held,
            {pm::DocumentInsertNewClip{fresh, {cd::clip::NewClipArgs::Notes{}}, std::nullopt, std::nullopt},
             pm::DocumentSetName{"Renamed"}, row.refused_step});
        EXPECT_TRUE(refusal.has_value()) << row.name;
        EXPECT_EQ(document_edit_fixture::stored_text(held.held.document), before) << row.name;
    }
}

TEST(ProjectAssetFilePaths, OnePathPerAssetOnlyOnceSaved)
{
    const cd::Document document = planning_fixture::planning_document();
    ASSERT_EQ(document.assets.size(), 2u);
    EXPECT_TRUE(backend::planner::project_asset_file_paths(std::nullopt, document.assets).empty());

    const std::filesystem::path assets = "/projects/night drive/assets";
    std::vector<std::filesystem::path> expected;
    for (const cd::AssetId& id : {fixture_ids::kick_asset, fixture_ids::snare_asset})
        expected.push_back(assets / document.assets.get(id)->path.text());
    EXPECT_EQ(backend::planner::project_asset_file_paths(assets, document.assets), expected);
}

} // namespace planner_plan_mutation_test
