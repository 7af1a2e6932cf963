// Random runs of planned mutations of every family on the planning fixture, with ids mostly of records the
// run knows, sometimes fresh or unknown, and edge values (indices at and past the end, ids one byte longer
// than the document holds, numbers that are not finite, beats past the tick range). Each mutation is planned
// and applied as the project does. A refusal, by the planner, its check or the applier, leaves the stored
// text as it was; undoing every recorded step gives back the start, and redoing them all the end. A failure
// names its seed and step. VESSIK_PLANNER_PROPERTY_SEEDS runs more seeds.

#include "backend/src/planner/plan_mutation.h"

#include "backend/tests/planner/planning_fixture.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace planner_plan_mutation_property_test
{

namespace cd = corvane::document;
namespace edits = backend::workspace::project::document;
namespace pm = backend::protocol::project_mutation;
namespace wire = backend::protocol::request;
namespace fixture_ids = document_edit_fixture::ids;
namespace core_ids = core_edit_fixture::ids;
using cd::clip::core::notes::NoteId;

// Fresh ids beyond the fixture's and the generator's ranges, and seeds from the run's generator, so that a
// seed replays the whole run.
class SeededDraws final : public backend::planner::PlanDraws
{
public:
    // Keeps a reference, so the generator must outlive this object; run_seed declares the mutation
    // source that owns it first.
    explicit SeededDraws(std::mt19937_64& random) : random_(random) {}

    // Counts up from 0x100000 and takes nothing from the generator, so the number of ids a plan
    // asks for does not shift later draws. The mutation source counts from 0x1000, so the two
    // ranges would meet only after 1,044,480 fresh ids in one run.
    base::Uuid uuid() override { return fixture_ids::id<cd::ClipId>(0x100000 + next_++).uuid; }
    // Comes from the same generator that picks the mutations, so each seed a plan draws moves the
    // rest of the run along. A change in how many seeds the planner asks for therefore changes
    // what a given run does afterwards.
    std::uint64_t seed() override { return random_(); }

private:
    std::mt19937_64& random_;
    std::uint64_t next_ = 0;
};

// The ids a run draws from: the fixture's records, those the run's mutations named as new, and one of each
// kind that nothing holds.
struct Pools
{
    // In each of these lists the id made from 0x7f is the one nothing holds. The lists only grow:
    // an id stays after its record is removed, so later mutations also name records that are gone.
    std::vector<cd::ClipId> clips{fixture_ids::kick,   fixture_ids::lead,
                                  fixture_ids::layers, core_ids::arrangement,
                                  core_ids::verses,    core_ids::repeat,
                                  core_ids::idle,      core_ids::pick,
                                  core_ids::dice,      fixture_ids::id<cd::ClipId>(0x7f)};
    std::vector<cd::FolderId> folders{fixture_ids::drums, fixture_ids::kicks, fixture_ids::sketches,
                                      fixture_ids::id<cd::FolderId>(0x7f)};
    std::vector<cd::ChannelId> channels{fixture_ids::kick_out,
                                        fixture_ids::lead_out,
                                        fixture_ids::layers_main,
                                        fixture_ids::layers_drums,
                                        planning_fixture::ids::layers_bus,
                                        fixture_ids::id<cd::ChannelId>(0x7f)};
    std::vector<cd::StepId> steps{fixture_ids::kick_gain,
                                  fixture_ids::lead_synth,
                                  fixture_ids::lead_filter,
                                  fixture_ids::lead_gain,
                                  fixture_ids::layers_pan,
                                  fixture_ids::layers_main_gain,
                                  fixture_ids::layers_drums_gain,
                                  fixture_ids::layers_send,
                                  planning_fixture::ids::layers_bus_gain,
                                  planning_fixture::ids::layers_bus_send,
                                  planning_fixture::ids::layers_drums_to_bus,
                                  fixture_ids::id<cd::StepId>(0x7f)};
    std::vector<cd::ClipInputId> inputs{
        fixture_ids::kick_level, fixture_ids::lead_cutoff,           fixture_ids::lead_gate,
        fixture_ids::layers_mix, planning_fixture::ids::layers_solo, fixture_ids::id<cd::ClipInputId>(0x7f)};
    std::vector<cd::ModulatorId> modulators{fixture_ids::lead_lfo, fixture_ids::layers_random,
                                            planning_fixture::ids::dice_sway,
                                            fixture_ids::id<cd::ModulatorId>(0x7f)};
    std::vector<cd::InstanceId> instances{fixture_ids::kick_layer,
                                          fixture_ids::lead_layer,
                                          core_ids::kick_a,
                                          core_ids::lead_a,
                                          core_ids::kick_b,
                                          core_ids::lead_b,
                                          core_ids::verse_a,
                                          core_ids::verse_b,
                                          core_ids::verse_c,
                                          core_ids::repeated,
                                          core_ids::pick_a,
                                          core_ids::pick_b,
                                          core_ids::pick_c,
                                          core_ids::dice_a,
                                          core_ids::dice_b,
                                          core_ids::dice_c,
                                          fixture_ids::id<cd::InstanceId>(0x7f)};
    std::vector<cd::LaneId> lanes{core_ids::drums_lane, core_ids::keys_lane,
                                  fixture_ids::id<cd::LaneId>(0x7f)};
    // The first two are the notes that run_seed plans onto the lead clip before the random steps
    // begin; the numbers here and there must agree.
    std::vector<NoteId> notes{fixture_ids::id<NoteId>(0x91), fixture_ids::id<NoteId>(0x92),
                              fixture_ids::id<NoteId>(0x7f)};
};

// One byte longer than the document holds for an input or output id, and for a parameter id.
const std::string long_input_id(48, 'i');
// At 32 bytes this is one past the 31 that fit, just as the 48 bytes above are one past 47.
const std::string long_param_id(32, 'p');
// Not in the starting document. run_seed offers it as a pending import, so mutations that name it
// before an import has been applied refer to an asset the document lacks.
const cd::AssetId prepared_asset = fixture_ids::id<cd::AssetId>(0x90);

// Makes one random mutation per call of next(), from a generator, the id pools and a counter for
// new ids. It never looks at the document, so many mutations do not fit its current state, and
// that is how refusals come about. The same seed gives the same sequence as long as the draws are
// made in the same order and number.
class MutationSource
{
public:
    explicit MutationSource(std::uint64_t seed) : random_(seed) {}

    // Handed out by reference so that the planner's seeds come from the same stream as the
    // mutations; a copy would replay the same numbers in both places.
    std::mt19937_64& random() { return random_; }

    // Input and mixer mutations, the families with the most kinds, get two of the ten numbers
    // each, and the other six families one. Adding a family means raising the count given to pick
    // as well as adding a case.
    pm::ProjectMutation next()
    {
        switch (pick(10))
        {
        case 0:
            return document_mutation();
        case 1:
            return clip_mutation();
        case 2:
            return notes_mutation();
        case 3:
            return container_mutation();
        case 4:
            return timeline_mutation();
        case 5:
        case 6:
            return input_mutation();
        case 7:
        case 8:
            return mixer_mutation();
        default:
            return routing_mutation();
        }
    }

private:
    // The count must be at least 1, as 0 - 1 would wrap to the largest size. The pools meet this
    // because they start filled and never shrink. The standard does not fix how a distribution
    // turns generator output into numbers, so a seed repeats a run only with the same standard
    // library.
    std::size_t pick(std::size_t count)
    {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
    }
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

    // Mostly a known id; sometimes a fresh one, which the pool then knows.
    template <class Id> Id known_or_fresh(std::vector<Id>& pool)
    {
        // About one draw in seven is an id that nothing in the document has been given yet, so the
        // mutation usually names an unknown record.
        if (chance(0.15))
            return fresh(pool);
        return pool[pick(pool.size())];
    }
    // The id goes into the pool when the mutation is made, before anyone knows whether it will be
    // accepted. After a refused insert the pool thus holds one more unknown id, and after an
    // accepted one, later mutations can reach the new record.
    template <class Id> Id fresh(std::vector<Id>& pool)
    {
        // One counter serves all kinds of id, so a number is not used twice in a run, not even for
        // different kinds.
        pool.push_back(fixture_ids::id<Id>(0x1000 + fresh_++));
        return pool.back();
    }
    cd::ClipId clip() { return known_or_fresh(pools_.clips); }
    // Mostly one of the clips the mutation's kind fits, so that most runs go past the kind checks.
    cd::ClipId clip(std::initializer_list<cd::ClipId> fitting)
    {
        // The quarter that goes to the whole pool can still hit a fitting clip, and 15% of it,
        // just under 4% of all draws, is a fresh id. This keeps mutations aimed at the wrong kind
        // of clip, or at no clip, in the mix.
        if (chance(0.25))
            return clip();
        return fitting.begin()[pick(fitting.size())];
    }
    cd::ChannelId channel() { return known_or_fresh(pools_.channels); }
    cd::StepId step() { return known_or_fresh(pools_.steps); }
    cd::ClipInputId input() { return known_or_fresh(pools_.inputs); }
    cd::ModulatorId modulator() { return known_or_fresh(pools_.modulators); }
    cd::InstanceId instance() { return known_or_fresh(pools_.instances); }
    cd::LaneId lane() { return known_or_fresh(pools_.lanes); }
    NoteId note() { return known_or_fresh(pools_.notes); }
    // No folder and an unknown folder are different inputs: the first is drawn four times in ten,
    // the second through the pool.
    std::optional<cd::FolderId> parent()
    {
        if (chance(0.4))
            return std::nullopt;
        return known_or_fresh(pools_.folders);
    }

    // Small indices, the ends of the lists, and far past them.
    std::uint32_t index()
    {
        // The largest value would wrap to 0 if anything added one to it before checking it against
        // a list's length.
        const std::uint32_t picks[] = {0, 1, 2, 3, 4, 5, std::numeric_limits<std::uint32_t>::max()};
        return picks[pick(std::size(picks))];
    }
    std::optional<std::uint32_t> optional_index()
    {
        if (chance(0.3))
            return std::nullopt;
        return index();
    }
    double beats()
    {
        // The same list serves positions and lengths, so a length can be zero or negative and a
        // position can lie before the start. The first five are ordinary values; the rest are
        // negative, beyond the tick range or not finite.
        const double picks[] = {0.0,
                                0.5,
                                1.0,
                                3.25,
                                16.0,
                                -1.0,
                                1e12,
                                -1e12,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity()};
        return picks[pick(std::size(picks))];
    }
    float number()
    {
        // One list feeds the numbers of a note, mapping amounts and decimal values, so a value
        // that suits one place can be out of range in another: the set-up notes in run_seed use 60
        // and 0.5 side by side.
        const float picks[] = {0.0f,
                               0.25f,
                               0.5f,
                               1.0f,
                               60.0f,
                               127.0f,
                               -3.0f,
                               1e30f,
                               std::numeric_limits<float>::quiet_NaN(),
                               -std::numeric_limits<float>::infinity()};
        return picks[pick(std::size(picks))];
    }
    std::string text()
    {
        // Covers empty text, blanks only, blanks at both ends, and a trailing no-break space,
        // which trimming of ASCII blanks alone would leave in place.
        const char* picks[] = {"", "  ", "Bass", " Night Drive ", "Lead\u00a0"};
        return picks[pick(std::size(picks))];
    }
    std::optional<std::string> optional_text()
    {
        // An absent text and an empty one are separate inputs, and both are drawn.
        if (chance(0.2))
            return std::nullopt;
        return text();
    }
    cd::ScalarValue value()
    {
        // The kind of value is drawn without regard to where it will be used, so a boolean can be
        // offered where a number belongs.
        switch (pick(3))
        {
        case 0:
            return cd::ScalarValue::boolean(chance(0.5));
        case 1:
            // The remainder is taken before the cast, so the largest index cannot overflow.
            // Indices 0 to 5 give -1 to 4, and the largest, 4294967295, leaves 3 and gives 2.
            return cd::ScalarValue::integer(static_cast<std::int32_t>(index() % 12) - 1);
        default:
            return cd::ScalarValue::decimal(number());
        }
    }
    // The modulator or input comes from the pools and need not belong to the clip the mutation
    // names.
    cd::Source source()
    {
        switch (pick(3))
        {
        case 0:
            return cd::Source::modulator(modulator());
        case 1:
            return cd::Source::input(input());
        default:
            return cd::Source::context(cd::clip::context::ContextKind::tempo);
        }
    }
    cd::clip::modulation::ModulationMapping mapping()
    {
        using cd::clip::modulation::ModulationMapping;
        // The mapping is drawn apart from the source and target it will join, so its form may not
        // match their kinds; its number can also be one that is not finite.
        if (chance(0.3))
            return ModulationMapping{ModulationMapping::Bool{}};
        return ModulationMapping{ModulationMapping::Number{number()}};
    }
    wire::InputPath target()
    {
        // Names that belong to different kinds of clip, drawn without asking which clip is meant,
        // so a path often points at an input its clip does not have. The 4 passed to pick below is
        // the length of each list.
        const char* core_inputs[] = {"count", "condition", "selection", "bpm"};
        const char* params[] = {"gain", "cutoff", "resonance", "rate"};
        switch (pick(5))
        {
        case 0:
            return wire::input_path::CoreInput{chance(0.2) ? long_input_id : core_inputs[pick(4)]};
        case 1:
            // Instance and input are drawn separately, so the input may well belong to another
            // clip than the one the instance plays.
            return wire::input_path::InstanceInput{instance(), input()};
        case 2:
            return wire::input_path::InstanceContext{instance(), cd::clip::context::ContextKind::tempo};
        case 3:
            // Values in braces are evaluated from left to right, which fixes the order of the
            // draws inside one mutation. Were they arguments in ordinary parentheses, the order
            // would be up to the compiler and a seed could give different runs.
            return wire::input_path::DeviceParam{channel(), step(),
                                                 chance(0.2) ? long_param_id : params[pick(4)]};
        default:
            return wire::input_path::ModulatorParam{modulator(),
                                                    chance(0.2) ? long_param_id : params[pick(4)]};
        }
    }
    wire::ChannelSource channel_source()
    {
        // An output is named by text, so a channel id is written out as a string here; the long
        // form tests the length limit, which an id in its own type could not exceed.
        std::string output = chance(0.2) ? long_input_id : channel().to_string();
        if (chance(0.3))
            return wire::channel_source::CoreOutput{std::move(output)};
        return wire::channel_source::InstanceOutput{instance(), std::move(output)};
    }
    cd::data_type::ChannelType channel_type()
    {
        using cd::data_type::ChannelLayout;
        using cd::data_type::ChannelType;
        const ChannelType picks[] = {ChannelType::notes(), ChannelType::audio(ChannelLayout::mono),
                                     ChannelType::audio(ChannelLayout::stereo)};
        return picks[pick(3)];
    }
    cd::tree::ClipTreeEntry entry()
    {
        // Clips and folders are mixed in one list, as the mutations on the tree take either.
        if (chance(0.5))
            return cd::tree::ClipTreeEntry::clip(clip());
        return cd::tree::ClipTreeEntry::folder(known_or_fresh(pools_.folders));
    }
    std::vector<cd::tree::ClipTreeEntry> entries()
    {
        std::vector<cd::tree::ClipTreeEntry> out;
        // One to three entries, never none. They are drawn independently, so the same entry can
        // come twice, or a folder together with something inside it.
        for (std::size_t n = 1 + pick(3); n > 0; --n)
            out.push_back(entry());
        return out;
    }

    pm::ProjectMutation document_mutation()
    {
        using cd::clip::NewClipArgs;
        // The count must match the number of cases, with default as the last one; a case numbered
        // past it would never be drawn.
        switch (pick(11))
        {
        case 0:
            // This can come more than once in a run, so the asset may already be in the document
            // when it is imported again.
            return pm::ImportAsset{prepared_asset, "kick.wav"};
        case 1:
            // Either an asset the fixture has or one that is there only after an import.
            return pm::ReloadAsset{chance(0.5) ? fixture_ids::kick_asset : prepared_asset};
        case 2:
        {
            // The element type is taken from the member itself, so that every alternative fits in
            // one array. All seven are built on each call, and the draw for the audio asset is
            // spent whichever is picked.
            const decltype(NewClipArgs::value) kinds[] = {
                NewClipArgs::Audio{chance(0.7) ? fixture_ids::snare_asset : prepared_asset},
                NewClipArgs::Sequence{},
                NewClipArgs::Choice{},
                NewClipArgs::Loop{},
                NewClipArgs::Stack{},
                NewClipArgs::Notes{},
                NewClipArgs::Timeline{}};
            // The new id is always fresh, so inserting a clip under an id already in use is not
            // tried here.
            return pm::DocumentInsertNewClip{fresh(pools_.clips), NewClipArgs{kinds[pick(7)]}, parent(),
                                             optional_index()};
        }
        case 3:
            return pm::DocumentRemoveEntries{entries()};
        case 4:
            return pm::DocumentInsertFolder{fresh(pools_.folders), text(), parent(), optional_index()};
        case 5:
            return pm::DocumentMoveEntries{entries(), parent(), optional_index()};
        case 6:
            return pm::DocumentRenameFolder{known_or_fresh(pools_.folders), text()};
        case 7:
            return pm::DocumentSetName{text()};
        case 8:
            return pm::DocumentSetAuthors{{text(), text()}};
        case 9:
            return pm::DocumentSetSampleRate{chance(0.5) ? wire::SampleRate::hz_44100
                                                         : wire::SampleRate::hz_48000};
        default:
            // Any kind of value is offered for the tempo, including booleans and numbers that are
            // not finite.
            return pm::DocumentSetContextValue{cd::clip::context::ContextKind::tempo, value()};
        }
    }

    pm::ProjectMutation clip_mutation()
    {
        // The first four kinds draw from the whole clip pool; the audio ones lean towards the
        // kick, the fixture's audio clip.
        switch (pick(9))
        {
        case 0:
            return pm::ClipRename{clip(), optional_text()};
        case 1:
            return pm::ClipSetDescription{clip(), text()};
        case 2:
            return pm::ClipSetColor{clip(), {static_cast<std::uint8_t>(pick(256))}};
        case 3:
            return pm::ClipSetPublic{clip(), chance(0.5)};
        case 4:
            // Frame positions use two ranges. Here and for the tail end, index() gives 0 to 5 or
            // the largest value, while the body and tail starts fall between 0 and 49999. The
            // markers are therefore often out of order with each other.
            return pm::AudioSetHeadStart{clip({fixture_ids::kick}), index()};
        case 5:
            return pm::AudioSetBodyStart{clip({fixture_ids::kick}), static_cast<std::uint32_t>(pick(50000))};
        case 6:
            return pm::AudioSetTailStart{clip({fixture_ids::kick}), static_cast<std::uint32_t>(pick(50000))};
        case 7:
            return pm::AudioSetTailEnd{clip({fixture_ids::kick}), index()};
        default:
        {
            using cd::clip::core::audio::LoadMode;
            return pm::AudioSetLoadMode{clip({fixture_ids::kick}), chance(0.5)
                                                                       ? LoadMode{LoadMode::InMemory{}}
                                                                       : LoadMode{LoadMode::Stream{500}}};
        }
        }
    }

    pm::ProjectMutation notes_mutation()
    {
        switch (pick(6))
        {
        case 0:
            // Both the position and the length come from beats(), so either may be negative, too
            // large or not finite, on its own or together with the other.
            return pm::NotesInsert{
                clip({fixture_ids::lead}), fresh(pools_.notes), beats(), beats(), number(), number()};
        case 1:
            return pm::NotesRemove{clip({fixture_ids::lead}), note()};
        case 2:
            // The note can be one from the set-up, one inserted earlier, one already removed, or
            // one that no clip ever held.
            return pm::NotesMove{clip({fixture_ids::lead}), note(), beats(), number()};
        case 3:
            return pm::NotesResize{clip({fixture_ids::lead}), note(), beats()};
        case 4:
            return pm::NotesSetVelocity{clip({fixture_ids::lead}), note(), number()};
        default:
            return pm::NotesSetBodyLength{clip({fixture_ids::lead}), beats()};
        }
    }

    pm::ProjectMutation container_mutation()
    {
        using cd::clip::core::loop::LoopMode;
        // Each container kind has its own fitting clips, and a quarter of the draws ignore them,
        // so an edit for one kind also lands on another.
        switch (pick(12))
        {
        case 0:
            // The clip to be placed comes from the whole pool, which includes containers. It can
            // be the very clip it is placed in, or one that already holds it, so nesting that
            // would loop back is tried too.
            return pm::SequenceInsertStage{clip({core_ids::verses}), clip(), fresh(pools_.instances),
                                           index()};
        case 1:
            return pm::SequenceRemoveStage{clip({core_ids::verses}), instance()};
        case 2:
            // The instance may sit in another container than the one named, as all instances share
            // one pool.
            return pm::SequenceMoveStage{clip({core_ids::verses}), instance(), index()};
        case 3:
            return pm::ChoiceInsertOption{clip({core_ids::pick, core_ids::dice}), clip(),
                                          fresh(pools_.instances), index()};
        case 4:
            return pm::ChoiceRemoveOption{clip({core_ids::pick, core_ids::dice}), instance()};
        case 5:
            return pm::ChoiceMoveOption{clip({core_ids::pick, core_ids::dice}), instance(), index()};
        case 6:
            // Setting the mode a clip already has is possible as well, so a mutation that changes
            // nothing is part of the mix.
            return pm::ChoiceSetMode{clip({core_ids::pick, core_ids::dice}),
                                     chance(0.5) ? wire::ChoiceMode::random : wire::ChoiceMode::selection};
        case 7:
            return pm::LoopSetMode{clip({core_ids::repeat, core_ids::idle}),
                                   chance(0.5) ? LoopMode::count : LoopMode::forever};
        case 8:
            // A replaced child gets a new instance id, which joins the pool while the old one
            // stays there as an id that may no longer exist.
            return pm::LoopReplaceChild{clip({core_ids::repeat, core_ids::idle}), clip(),
                                        fresh(pools_.instances)};
        case 9:
            return pm::StackInsertLayer{clip({fixture_ids::layers}), clip(), fresh(pools_.instances),
                                        index()};
        case 10:
            return pm::StackRemoveLayer{clip({fixture_ids::layers}), instance()};
        default:
            return pm::StackMoveLayer{clip({fixture_ids::layers}), instance(), index()};
        }
    }

    pm::ProjectMutation timeline_mutation()
    {
        // All ten kinds lean towards the arrangement, the fixture's timeline clip. Lanes and
        // instances are drawn apart from it and from each other.
        switch (pick(10))
        {
        case 0:
            return pm::TimelineInsertLane{clip({core_ids::arrangement}), fresh(pools_.lanes), index()};
        case 1:
            return pm::TimelineRemoveLane{clip({core_ids::arrangement}), lane()};
        case 2:
            return pm::TimelineMoveLane{clip({core_ids::arrangement}), lane(), index()};
        case 3:
            return pm::TimelineRenameLane{clip({core_ids::arrangement}), lane(), optional_text()};
        case 4:
            // The clip whose name is to be used need not be on the lane, or in the document at
            // all.
            return pm::TimelineNameLaneAfter{clip({core_ids::arrangement}), lane(), clip()};
        case 5:
            return pm::TimelineSetBodyLength{clip({core_ids::arrangement}), beats()};
        case 6:
            return pm::TimelinePlaceClip{clip({core_ids::arrangement}), clip(), fresh(pools_.instances),
                                         lane(), beats()};
        case 7:
            return pm::TimelineRemoveItem{clip({core_ids::arrangement}), instance()};
        case 8:
            return pm::TimelineMoveItem{clip({core_ids::arrangement}), instance(), lane(), beats()};
        default:
            // The copied instance comes from the pool but the copy is always given a fresh id, so
            // later steps can move, remove or copy the copy.
            return pm::TimelineCopyItem{clip({core_ids::arrangement}), instance(), fresh(pools_.instances),
                                        lane(), beats()};
        }
    }

    pm::ProjectMutation input_mutation()
    {
        using cd::clip::inputs::InputSetting;
        // The same three clips fit nearly all the cases: lead, layers and kick, which differ in
        // kind, so inputs and modulators are tried on more than one kind of clip.
        switch (pick(16))
        {
        case 0:
        {
            const cd::ValueKind kinds[] = {cd::ValueKind::bool_, cd::ValueKind::integer,
                                           cd::ValueKind::decimal};
            return pm::InsertInput{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                   fresh(pools_.inputs), kinds[pick(3)], index()};
        }
        case 1:
            return pm::RemoveInput{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                   input()};
        case 2:
            return pm::MoveInput{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}), input(),
                                 index()};
        case 3:
            return pm::RenameInput{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}), input(),
                                   optional_text()};
        case 4:
            return pm::SetInputDescription{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                           input(), text()};
        case 5:
        {
            // All four settings are built before one is picked, so every call spends the draws of
            // all of them. Building only the picked one would change what every existing seed
            // replays.
            const InputSetting settings[] = {InputSetting{InputSetting::Bipolar{chance(0.5)}},
                                             InputSetting{InputSetting::Default{value()}},
                                             InputSetting{InputSetting::Min{value()}},
                                             InputSetting{InputSetting::Max{value()}}};
            return pm::SetInputSetting{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                       input(), settings[pick(4)]};
        }
        case 6:
            return pm::InsertModulator{
                clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}), fresh(pools_.modulators),
                chance(0.5) ? wire::ModulatorKind::lfo : wire::ModulatorKind::random, index()};
        case 7:
            return pm::RemoveModulator{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                       modulator()};
        case 8:
            return pm::RenameModulator{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                       modulator(), optional_text()};
        case 9:
            // Source, target and mapping are independent draws, so a source can be joined to a
            // target of another clip or of another kind.
            return pm::ConnectSource{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                     source(), target(), mapping()};
        case 10:
            // Succeeds only when an earlier connection or the fixture happens to have this pair,
            // so it is refused far more often than the connecting case.
            return pm::DisconnectSource{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                        source(), target()};
        case 11:
            return pm::SetModulationMapping{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                            source(), target(), mapping()};
        case 12:
            // Value and target are drawn apart, so the value can be of the wrong kind or out of
            // the target's range.
            return pm::SetInputValue{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                     target(), value()};
        case 13:
            return pm::SetInputBase{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                    target(), source()};
        case 14:
            // Uses other fitting clips than its neighbours, because the clip has to hold instances
            // for a context to be cleared on one of them.
            return pm::ClearInstanceContext{
                clip({fixture_ids::layers, core_ids::arrangement, core_ids::verses}), instance(),
                cd::clip::context::ContextKind::tempo};
        default:
            return pm::ClearInputBase{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                      target()};
        }
    }

    pm::ProjectMutation mixer_mutation()
    {
        using cd::clip::mixer::device::all_device_kinds;
        // Channels and steps are drawn separately, so a step is often looked for in a channel that
        // does not have it.
        switch (pick(13))
        {
        case 0:
            return pm::MixerInsertChannel{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                          fresh(pools_.channels), optional_text(), index(), channel_type()};
        case 1:
            return pm::MixerRemoveChannel{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                          channel()};
        case 2:
            return pm::MixerRenameChannel{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                          channel(), optional_text()};
        case 3:
            // Changing the type of a channel with devices in it can leave a step with input it
            // does not take, which the plan has to deal with.
            return pm::MixerSetChannelDataType{
                clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}), channel(), channel_type()};
        case 4:
            return pm::MixerInsertOutput{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                         channel()};
        case 5:
            return pm::MixerRemoveOutput{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                         channel()};
        case 6:
            // The kind comes from the full list of devices, so a new device kind joins these runs
            // without an edit here.
            return pm::MixerInsertDevice{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                         channel(), all_device_kinds[pick(all_device_kinds.size())], index(),
                                         fresh(pools_.steps)};
        case 7:
            // The text is valid JSON but carries no devices, while one step id is offered for
            // them; a paste with real content is not drawn here.
            return pm::MixerPasteDevices{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                         channel(),
                                         std::nullopt,
                                         "{}",
                                         {fresh(pools_.steps)}};
        case 8:
            return pm::MixerRemoveStep{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                       channel(), step()};
        case 9:
            return pm::MixerMoveStep{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                     channel(), step(), index()};
        case 10:
            // The move takes a fresh step id, which goes into the pool like that of an inserted
            // device.
            return pm::MixerMoveToParent{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                         channel(), step(), fresh(pools_.steps)};
        case 11:
            return pm::MixerSetStepBypassed{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                            channel(), step(), chance(0.5)};
        default:
            return pm::MixerSetStepLabel{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                         channel(), step(), optional_text()};
        }
    }

    pm::ProjectMutation routing_mutation()
    {
        switch (pick(3))
        {
        case 0:
            // The output can name a channel of another clip, be too long, or belong to an instance
            // the clip does not hold, and the receiving channel is just as freely drawn.
            return pm::ConnectChannel{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                      channel_source(), channel()};
        case 1:
            return pm::DisconnectChannel{clip({fixture_ids::lead, fixture_ids::layers, fixture_ids::kick}),
                                         channel_source(), channel()};
        default:
            // Only clips that hold instances fit here, so the kick and the lead are left to the
            // quarter of draws from the whole pool.
            return pm::ConnectInstanceOutputs{clip({fixture_ids::layers, core_ids::arrangement}), instance()};
        }
    }

    // Seeded once per run and advanced by every draw; SeededDraws holds a reference to it, so this
    // object must stay where it is while a run lasts.
    std::mt19937_64 random_;
    // Each run starts from the same pools, so ids made fresh in one seed's run are unknown to the
    // next.
    Pools pools_;
    std::uint64_t fresh_ = 0;
};

// Applies each edit and returns the inverses, the last edit's first; an edit that does not apply fails the
// test.
std::vector<edits::DocumentEdit> apply_all(cd::Document& document, std::vector<edits::DocumentEdit> step)
{
    // Inverses go in at the front because edits must be undone in reverse: for edits a, b, c the
    // result is the inverses of c, b, a, ready to be applied from first to last. Applying that
    // list gives back edits for a, b, c in their first order, so the same function serves undo and
    // redo.
    std::vector<edits::DocumentEdit> inverses;
    for (edits::DocumentEdit& edit : step)
    {
        edits::EditOutcome outcome = edits::apply_document_entry(document, std::move(edit));
        if (auto* applied = std::get_if<edits::EditOutcome::Applied>(&outcome.value))
            inverses.insert(inverses.begin(), std::move(applied->inverse));
        else
            EXPECT_FALSE(std::holds_alternative<edits::EditOutcome::Refused>(outcome.value))
                << "a recorded edit is refused";
    }
    return inverses;
}

// Totals over all seeds, used at the end to show that the runs did not go one way only.
struct RunCounts
{
    // Also counts steps that were accepted but recorded nothing to undo.
    std::size_t planned = 0;
    std::size_t refused = 0;
};

// Returns nothing because the ASSERT macros leave the function with a plain return. They end only
// this run, so the caller has to look for a failure itself.
void run_seed(std::uint64_t seed, std::size_t length, RunCounts& counts)
{
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    // Must come before the draws, which keep a reference to its generator.
    MutationSource source(seed);
    SeededDraws draws(source.random());
    cd::Document document = planning_fixture::planning_document();
    const backend::settings::Settings settings;
    backend::workspace::project::assets::PendingImports imports;
    // The pending import borrows the kick's asset entry under the new id, so it is a complete
    // entry; the fixture must hold the kick asset, as the result is dereferenced unchecked.
    imports.emplace(prepared_asset, *document.assets.get(fixture_ids::kick_asset));

    // The fixture's clips of every kind, with notes on the lead added by planned mutations.
    for (const auto& [id, beat] :
         {std::pair{fixture_ids::id<NoteId>(0x91), 0.0}, {fixture_ids::id<NoteId>(0x92), 2.5}})
    {
        // Planned and applied the same way as the random steps. The ASSERT on the plan has to
        // stand before it is dereferenced in the next one.
        auto added = backend::planner::plan_mutation(
            document, settings, std::nullopt, imports,
            pm::NotesInsert{fixture_ids::lead, id, beat, 1.0, 60.0f, 0.5f}, draws);
        ASSERT_TRUE(added.ok());
        ASSERT_FALSE(planning_fixture::apply_plan(document, std::move(*added)).refusal.has_value());
    }
    // Taken after the two notes are in, so undoing every step leads back to a document with these
    // notes and not to the bare fixture.
    const std::string start = document_edit_fixture::stored_text(document);
    // The stored text as the last applied step left it.
    std::string current = start;
    // One inner list per accepted step that changed something, oldest step first; each list is
    // already in the order its edits must be applied.
    std::vector<std::vector<edits::DocumentEdit>> undo_steps;
    for (std::size_t step = 0; step < length; ++step)
    {
        SCOPED_TRACE(testing::Message() << "step " << step);
        pm::ProjectMutation mutation = source.next();
        // Read before the mutation is moved into the planner, as the failure message below still
        // needs it.
        const std::size_t kind = mutation.index();
        auto plan = backend::planner::plan_mutation(document, settings, std::nullopt, imports,
                                                    std::move(mutation), draws);
        // Stays empty when the planner itself refuses. When the plan is made but its check or an
        // edit turns it down, it is filled and carries a refusal.
        std::optional<planning_fixture::AppliedPlan> run;
        if (plan.ok())
            run = planning_fixture::apply_plan(document, std::move(*plan));
        if (!run || run->refusal)
        {
            ++counts.refused;
            // Compared with the text after the last accepted step, not with the start, since
            // earlier steps may have changed the document. This catches a plan that was partly
            // applied before it was turned down.
            ASSERT_EQ(document_edit_fixture::stored_text(document), current) << "refused kind " << kind;
            continue;
        }
        ++counts.planned;
        current = document_edit_fixture::stored_text(document);
        // A step without edits has nothing to undo and would only add an empty round to both
        // passes below.
        if (!run->undo.empty())
            undo_steps.push_back(std::move(run->undo));
    }

    const std::string end = current;
    std::vector<std::vector<edits::DocumentEdit>> redo_steps;
    // The newest step is undone first, and what undoing returns is its redo, put in at the front.
    // With steps A, B, C the undo order is C, B, A and the redo list ends up as A, B, C.
    for (auto undo = undo_steps.rbegin(); undo != undo_steps.rend(); ++undo)
        redo_steps.insert(redo_steps.begin(), apply_all(document, std::move(*undo)));
    ASSERT_EQ(document_edit_fixture::stored_text(document), start) << "after undoing every step";
    // The inverses returned here are dropped, as the run ends after the redo.
    for (std::vector<edits::DocumentEdit>& redo : redo_steps)
        apply_all(document, std::move(redo));
    ASSERT_EQ(document_edit_fixture::stored_text(document), end) << "after redoing every step";
}

TEST(PlanMutationProperty, RefusalsChangeNothingAndUndoRestoresTheStoredText)
{
    // With twelve steps for each seed this makes 3000 mutations.
    std::uint64_t seeds = 250;
    if (const char* more = std::getenv("VESSIK_PLANNER_PROPERTY_SEEDS"))
        seeds = std::strtoull(more, nullptr, 10);
    // Text that is not a number gives 0 seeds. The loop then does not run and both checks at the
    // end fail, as 0 is not greater than 0, so a mistyped setting does not pass for a good run.
    RunCounts counts;
    // Counts from 1, so a higher number of seeds repeats the usual runs and adds new ones after
    // them.
    for (std::uint64_t seed = 1; seed <= seeds; ++seed)
    {
        run_seed(seed, 12, counts);
        // Stops at the first failing seed, whose number and step are in the trace, instead of
        // burying it under later failures.
        if (testing::Test::HasFailure())
            return;
    }
    // The runs must exercise both outcomes, or they show nothing.
    EXPECT_GT(counts.planned, seeds);
    // Each outcome must come up more than once per seed on average: with 250 seeds, over 250 of
    // the 3000 mutations, or more than one in twelve.
    EXPECT_GT(counts.refused, seeds);
}

} // namespace planner_plan_mutation_property_test
