// The project build's decisions over the edit fixture document: the changes a build does not read, value
// changes that the running build's slot tables take as pending writes (checked against the values a compile
// of the edited document starts those slots with), and everything that compiles; a failing compile keeps the
// old build and still queues the writes; generations count good builds only.

#include "backend/src/workspace/project/build/build_system.h"
#include "backend/src/workspace/project/document/document_edit.h"
#include "backend/tests/support/log_sinks.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace workspace_project_build_build_system_test
{

using namespace document_edit_fixture;
using backend::workspace::project::build::BuildSystem;
using backend::workspace::project::document::ClipChange;
using backend::workspace::project::document::ClipEdit;
using backend::workspace::project::document::DocumentChange;
using backend::workspace::project::document::DocumentEdit;
using backend::workspace::project::document::EditOutcome;
using cd::InputPath;
using cd::ScalarValue;
using cd::Source;
using cd::clip::modulation::ModulationMapping;
using corvane::build::Build;
using corvane::build::BuildError;
using corvane::build::BuildState;
using corvane::build::DepthParamKey;
using corvane::build::DeviceParamKey;
using corvane::build::ModulatorParamKey;

int compile_calls = 0;
// A global outlives the test that sets it, so tests put it back to false once they have their
// failure; a leftover true would make the next open come up without a build.
bool fail_compiles = false;

// The document build, counted, or its failure when a test asks for one.
base::Result<Build, BuildError> stand_in_compile(const cd::Document& document, BuildState& state)
{
    // Counting comes before the failure check so that a refused compile still counts as an
    // attempt, which is what the failing row expects.
    ++compile_calls;
    // The failure returns before compile_document is reached, so the state keeps the slot tables
    // and the generation of the last good build.
    if (fail_compiles)
        return base::fail(BuildError{BuildError::LoweringFailed{nullptr}});
    return corvane::build::compile_document(document, state);
}

// The edits, the expected slot key and the hand-made change share this one path, so they can't
// drift apart and name different parameters.
const cd::DeviceParamPath cutoff_path{ids::lead_out, ids::lead_filter, cd::DeviceParamId::checked("cutoff")};
const cd::ModulatorParamId frequency = cd::ModulatorParamId::checked("frequency");

DocumentEdit clip_edit(cd::ClipId clip, ClipEdit edit)
{
    return DocumentEdit{DocumentEdit::Clip{clip, std::move(edit)}};
}

DocumentEdit set_cutoff(float hertz)
{
    return clip_edit(ids::lead,
                     ClipEdit{ClipEdit::SetInputValue{InputPath{InputPath::DeviceParam{cutoff_path}},
                                                      ScalarValue::decimal(hertz)}});
}

// The parameter decides what the build does with the edit: the rows expect a pending write for
// "frequency" and a compile for the boolean "bipolar".
DocumentEdit set_lfo(std::string_view param, ScalarValue value)
{
    return clip_edit(
        ids::lead, ClipEdit{ClipEdit::SetInputValue{InputPath{InputPath::ModulatorParam{
                                                        ids::lead_lfo, cd::ModulatorParamId::checked(param)}},
                                                    value}});
}

DocumentEdit set_lfo_depth(ModulationMapping mapping)
{
    // Target and source have to match depth_slot below, or the row would look for its write under
    // a key this edit does not touch.
    return clip_edit(ids::lead, ClipEdit{ClipEdit::SetModulationMapping{
                                    lead_gain_target(), Source::modulator(ids::lead_lfo), mapping}});
}

// Inserting a clip is the change the tests use to force a compile next to a plain value change.
// GenerationsCountGoodBuildsOnly later removes the clip by the same id, 0x91, so the two must stay
// equal.
DocumentEdit new_stack_clip()
{
    return DocumentEdit{DocumentEdit::InsertClip{
        ids::id<cd::ClipId>(0x91),
        std::make_unique<cd::clip::Clip>(
            cd::clip::Clip::create("Fresh", cd::clip::core::AnyClipCore(cd::clip::core::stack::StackCore{}))),
        cd::tree::TreeLocation{}}};
}

// A slot the rows expect a write for, named by the key the build's tables hold it under.
using SlotKey = std::variant<DeviceParamKey, DepthParamKey, ModulatorParamKey>;

const SlotKey cutoff_slot = DeviceParamKey{ids::lead, cutoff_path};
const SlotKey frequency_slot = ModulatorParamKey{ids::lead, ids::lead_lfo, frequency};
const SlotKey depth_slot = DepthParamKey{lead_gain_target(), ids::lead, Source::modulator(ids::lead_lfo)};

// The key's alternative picks the table to search, and a key without a slot gives nullopt. The
// table pointers are dereferenced unchecked, so call this on a state that a compile has already
// filled.
std::optional<std::uint64_t> slot_of(const BuildState& state, const SlotKey& key)
{
    auto find = [](const auto& table, const auto& wanted) -> std::optional<std::uint64_t>
    {
        auto found = table.find(wanted);
        return found == table.end() ? std::nullopt : std::optional(found->second.value);
    };
    if (const auto* device = std::get_if<DeviceParamKey>(&key))
        return find(*state.last_device_params, *device);
    if (const auto* depth = std::get_if<DepthParamKey>(&key))
        return find(*state.last_depth_params, *depth);
    // This is the fallback for the last alternative; a fourth kind of key without its own branch
    // above would make std::get throw here.
    return find(*state.last_modulator_params, std::get<ModulatorParamKey>(key));
}

// Rows fill this struct by position, so the field order matters. The two bools sit side by side
// and swapping them in a row still compiles: false, true means a compile that succeeds, true, true
// one that is attempted and fails.
struct DecisionCase
{
    // This becomes the suffix of the test's name, so it must be unique among the rows and hold
    // only letters, digits and underscores.
    std::string name;
    // A function rather than a ready list, because gtest copies the rows while the test moves the
    // edits out of the list; calling it builds fresh edits for the run.
    std::function<std::vector<DocumentEdit>()> edits;
    // Hand-made changes after those of the edits, for what no applied edit reports.
    std::vector<DocumentChange> extra_changes;
    bool compile_fails = false;
    bool compiles = false;
    // List just what the row's own edits leave pending. The test itself adds the frequency write
    // it queued beforehand when no good build clears it.
    std::vector<SlotKey> writes;
};

// push_back can move the edit in, while a braced vector initialiser would copy it, and an edit may
// carry a clip handed over in a unique_ptr.
std::vector<DocumentEdit> edits_of(DocumentEdit edit)
{
    std::vector<DocumentEdit> edits;
    edits.push_back(std::move(edit));
    return edits;
}

std::vector<DocumentEdit> edits_of(DocumentEdit first, DocumentEdit second)
{
    std::vector<DocumentEdit> edits = edits_of(std::move(first));
    edits.push_back(std::move(second));
    return edits;
}

// The nullopt stands for a value taken away. Only the change list says so: the document itself
// keeps its cutoff, and the row expects a compile instead of a write because there is no new value
// to put in the slot.
DocumentChange cleared_cutoff()
{
    return DocumentChange{
        DocumentChange::Clip{ids::lead, ClipChange{ClipChange::InputValueChanged{
                                            InputPath{InputPath::DeviceParam{cutoff_path}}, std::nullopt}}}};
}

// A change the build does not read: no compile, no write.
DecisionCase neutral(std::string name, DocumentEdit (*make)())
{
    // Taking a plain function pointer limits callers to free functions and lambdas without
    // captures, which keeps the stored callable free of references to anything that has gone.
    return {std::move(name), [make] { return edits_of(make()); }, {}, false, false, {}};
}

DocumentEdit snare_copy()
{
    // The asset is read from a temporary document that lives until the end of this statement, so
    // keep the lookup and the insert in one expression; a pointer held in a local could dangle.
    return DocumentEdit{
        DocumentEdit::InsertAsset{ids::id<cd::AssetId>(0x93), *edit_document().assets.get(ids::snare_asset)}};
}

DocumentEdit lead_into_sketches()
{
    return DocumentEdit{
        DocumentEdit::MoveEntry{cd::tree::ClipTreeEntry::clip(ids::lead), ids::sketches, std::nullopt}};
}

std::vector<DecisionCase> decision_cases()
{
    // Wraps a maker of one edit into the list-returning function a row needs. It is generic
    // because each lambda passed in has its own type.
    const auto one = [](auto make) { return [make] { return edits_of(make()); }; };
    return {
        neutral("Name", [] { return DocumentEdit{DocumentEdit::SetName{"Song"}}; }),
        neutral("Authors", [] { return DocumentEdit{DocumentEdit::SetAuthors{{"Ada"}}}; }),
        neutral("Description", [] { return DocumentEdit{DocumentEdit::SetDescription{"Loud"}}; }),
        neutral("SampleRate", [] { return DocumentEdit{DocumentEdit::SetSampleRate{44100}}; }),
        neutral("AssetRemoved", [] { return DocumentEdit{DocumentEdit::RemoveAsset{ids::snare_asset}}; }),
        neutral("AssetInserted", &snare_copy),
        neutral("FolderInserted",
                [] {
                    return DocumentEdit{DocumentEdit::InsertFolder{ids::id<cd::FolderId>(0x92), "New", {}}};
                }),
        neutral("FolderRemoved", [] { return DocumentEdit{DocumentEdit::RemoveFolder{ids::sketches}}; }),
        neutral("FolderRenamed",
                [] {
                    return DocumentEdit{DocumentEdit::RenameFolder{ids::drums, "Beats"}};
                }),
        neutral("EntryMoved", &lead_into_sketches),
        {"DeviceValueSet", one([] { return set_cutoff(800.0f); }), {}, false, false, {cutoff_slot}},
        {"DeviceValueSetTwice",
         [] { return edits_of(set_cutoff(800.0f), set_cutoff(600.0f)); },
         {},
         false,
         false,
         {cutoff_slot}},
        {"DeviceValueCleared",
         [] { return std::vector<DocumentEdit>{}; },
         {cleared_cutoff()},
         false,
         true,
         {}},
        {"LfoFrequency",
         one([] { return set_lfo("frequency", ScalarValue::decimal(3.0f)); }),
         {},
         false,
         false,
         {frequency_slot}},
        {"LfoBipolar",
         one([] { return set_lfo("bipolar", ScalarValue::boolean(false)); }),
         {},
         false,
         true,
         {}},
        {"DepthOntoDevice",
         one([] { return set_lfo_depth(ModulationMapping{ModulationMapping::Number{0.75f}}); }),
         {},
         false,
         false,
         {depth_slot}},
        {"ValueAndDepthAndFrequency",
         []
         {
             // One edit for each of the three slot tables. The frequency edit lands on the slot
             // already queued with 5, so three writes are expected, not four, and that slot must
             // hold the value for 4.
             std::vector<DocumentEdit> edits =
                 edits_of(set_cutoff(500.0f), set_lfo("frequency", ScalarValue::decimal(4.0f)));
             edits.push_back(set_lfo_depth(ModulationMapping{ModulationMapping::Number{0.1f}}));
             return edits;
         },
         {},
         false,
         false,
         {cutoff_slot, frequency_slot, depth_slot}},
        {"Tempo",
         one(
             []
             {
                 // SlotKey has no alternative for a context value, so the row expects a compile,
                 // which also clears the frequency write queued earlier and leaves nothing
                 // pending.
                 return DocumentEdit{DocumentEdit::SetContextValue{cd::clip::context::ContextKind::tempo,
                                                                   ScalarValue::decimal(90.0f)}};
             }),
         {},
         false,
         true,
         {}},
        {"InstanceValue",
         one(
             []
             {
                 // Also a plain number, yet set through an instance in the layers clip; the row
                 // expects a compile where the same kind of edit on the lead's own cutoff gives a
                 // write.
                 return clip_edit(ids::layers, ClipEdit{ClipEdit::SetInputValue{
                                                   lead_layer_cutoff_target(), ScalarValue::decimal(0.25f)}});
             }),
         {},
         false,
         true,
         {}},
        {"ClipRenamed",
         one([] { return clip_edit(ids::lead, ClipEdit{ClipEdit::Rename{"Bass"}}); }),
         {},
         false,
         true,
         {}},
        {"ValueWithNewClip",
         [] { return edits_of(set_cutoff(800.0f), new_stack_clip()); },
         {},
         false,
         true,
         {}},
        {"ValueWithNewClipFailing",
         [] { return edits_of(set_cutoff(800.0f), new_stack_clip()); },
         {},
         true,
         true,
         {cutoff_slot}},
    };
}

class BuildDecisions : public testing::TestWithParam<DecisionCase>
{
};

// Opens a project, leaves one write pending, then hands the row's changes to the build as one
// batch. The outcome is checked from the counters, the log and the pending writes, the last
// against a separate compile of the edited document.
TEST_P(BuildDecisions, WritesOrCompilesAsTheChangesAsk)
{
    const DecisionCase& test = GetParam();
    cd::Document document = edit_document();
    compile_calls = 0;
    // Opening needs a good compile, whatever an earlier test left in the flag.
    fail_compiles = false;
    BuildSystem system = backend::workspace::project::build::rebuild_after_open(document, &stand_in_compile);
    ASSERT_TRUE(system.build.has_value());
    ASSERT_EQ(system.generation, 0u);
    const std::size_t opened_clips = system.build->clip_functions.size();

    // A write queued before the row's changes: it stays until a good build empties the pending writes.
    EditOutcome queued = backend::workspace::project::document::apply_document_entry(
        document, set_lfo("frequency", ScalarValue::decimal(5.0f)));
    // False here means the change became a pending write and no new build was made. std::get
    // throws if the edit was refused, so a broken setup can't pass unnoticed.
    ASSERT_FALSE(backend::workspace::project::build::build_document(
        system, document, std::get<EditOutcome::Applied>(queued.value).changes));
    ASSERT_EQ(system.pending_writes.size(), 1u);

    std::vector<DocumentChange> changes;
    // Edits apply in order to the same document, so a later one sees the result of an earlier one.
    // Their changes are gathered first and built together, which is why a row with several edits
    // still expects at most one compile.
    for (DocumentEdit& edit : test.edits())
    {
        EditOutcome outcome =
            backend::workspace::project::document::apply_document_entry(document, std::move(edit));
        auto* applied = std::get_if<EditOutcome::Applied>(&outcome.value);
        // A refused edit would leave the row testing fewer changes than it names, so the test
        // stops here.
        ASSERT_NE(applied, nullptr);
        changes.insert(changes.end(), applied->changes.begin(), applied->changes.end());
    }
    changes.insert(changes.end(), test.extra_changes.begin(), test.extra_changes.end());

    // Recording starts after the opening and the queued write, so the log check below sees just
    // the lines of the measured call.
    backend_test::RecordingSink sink;
    backend_test::ScopedSink scoped(sink);
    compile_calls = 0;
    fail_compiles = test.compile_fails;
    const bool rebuilt = backend::workspace::project::build::build_document(system, document, changes);

    // Take ValueWithNewClipFailing: one compile is attempted, no new build is reported, and the
    // generation stays 0 with 1 next. ValueWithNewClip also compiles once, but moves on to
    // generation 1 with 2 next.
    EXPECT_EQ(compile_calls, test.compiles ? 1 : 0);
    const bool good_compile = test.compiles && !test.compile_fails;
    EXPECT_EQ(rebuilt, good_compile);
    EXPECT_EQ(system.generation, good_compile ? 1u : 0u);
    EXPECT_EQ(system.next_generation, good_compile ? 2u : 1u);
    EXPECT_EQ(system.compile_cache.generation, system.generation);
    ASSERT_TRUE(system.build.has_value());
    // A failed compile keeps the build that was in place, without the clip the edits added.
    if (!good_compile)
    {
        EXPECT_EQ(system.build->clip_functions.size(), opened_clips);
    }

    // Other code may log during the call, so records are filtered by target before the exact
    // comparison.
    std::vector<backend_test::LoggedRecord> lines;
    for (const backend_test::LoggedRecord& record : sink.records())
        if (record.target == "vessik::workspace::project::build")
            lines.push_back(record);
    if (test.compile_fails)
        EXPECT_EQ(lines,
                  (std::vector<backend_test::LoggedRecord>{{base::log::Level::error,
                                                            "vessik::workspace::project::build",
                                                            "Failed to build the document",
                                                            {{"error", "HIR module lowering failed"}}}}));
    else
        EXPECT_TRUE(lines.empty());

    // Each write's value is the one a compile of the edited document starts its slot with; the slots stay
    // the same, since a parameter keeps its id from build to build.
    std::map<std::uint64_t, corvane::run::AtomValue> expected;
    // The compile below calls compile_document directly and ignores this flag; clearing it keeps
    // the failure from reaching later tests.
    fail_compiles = false;
    // Compiling with the system's own cache gives parameters the ids the pending writes use. It
    // also changes that cache, so it has to come after the generation checks above.
    auto fresh = corvane::build::compile_document(document, system.compile_cache);
    ASSERT_TRUE(fresh.ok());
    std::vector<SlotKey> writes = test.writes;
    // Without a good build the earlier frequency write is still queued, so even a neutral row
    // expects one entry. A row that already lists the slot adds it twice, and emplace drops the
    // repeat.
    if (!good_compile)
        writes.push_back(frequency_slot);
    for (const SlotKey& key : writes)
    {
        const auto slot = slot_of(system.compile_cache, key);
        // A key missing from the tables stops the test, as skipping it would quietly shorten the
        // expected list.
        ASSERT_TRUE(slot.has_value());
        // In DeviceValueSetTwice the cutoff goes to 800, then 600. Both edits share one slot, so
        // the single expected entry is the start value compiled from 600.
        expected.emplace(*slot, system.compile_cache.last_params.at(tarnel::hir::ParamId(*slot)));
    }
    const std::map<std::uint64_t, corvane::run::AtomValue> pending(system.pending_writes.begin(),
                                                                   system.pending_writes.end());
    // Comparing whole maps catches a surplus write as well as a missing or stale one; after a good
    // build without listed writes both must be empty.
    EXPECT_EQ(pending, expected);
}

INSTANTIATE_TEST_SUITE_P(Changes, BuildDecisions, testing::ValuesIn(decision_cases()),
                         [](const testing::TestParamInfo<DecisionCase>& info) { return info.param.name; });

TEST(BuildDocument, AnEmptyChangeListDoesNothing)
{
    const cd::Document document = edit_document();
    BuildSystem system = backend::workspace::project::build::rebuild_after_open(document, &stand_in_compile);
    compile_calls = 0;
    // The opening has used generation 0, so an untouched system still has 1 as its next number.
    EXPECT_FALSE(backend::workspace::project::build::build_document(system, document, {}));
    EXPECT_EQ(compile_calls, 0);
    EXPECT_EQ(system.next_generation, 1u);
}

// Open without a build, fail again, then build: generations count the good builds, the first being 0, and
// value changes on a project without a build compile, since no slot table names them yet.
TEST(BuildDocument, GenerationsCountGoodBuildsOnly)
{
    cd::Document document = edit_document();
    // The sink goes in before the project opens, so the failed opening is among the failures
    // counted at the end.
    backend_test::RecordingSink sink;
    backend_test::ScopedSink scoped(sink);
    fail_compiles = true;
    BuildSystem system = backend::workspace::project::build::rebuild_after_open(document, &stand_in_compile);
    EXPECT_FALSE(system.build.has_value());
    EXPECT_EQ(system.next_generation, 0u);

    // Applies the edit to the shared document and returns its changes. Used as an argument, it has
    // edited the document before build_document starts.
    auto apply = [&](DocumentEdit edit)
    {
        EditOutcome outcome =
            backend::workspace::project::document::apply_document_entry(document, std::move(edit));
        return std::get<EditOutcome::Applied>(std::move(outcome.value)).changes;
    };
    compile_calls = 0;
    EXPECT_FALSE(
        backend::workspace::project::build::build_document(system, document, apply(set_cutoff(700.0f))));
    // With a build in place this same edit compiles nothing, as the DeviceValueSet row shows.
    EXPECT_EQ(compile_calls, 1);
    EXPECT_FALSE(system.build.has_value());
    EXPECT_TRUE(system.pending_writes.empty());

    fail_compiles = false;
    EXPECT_TRUE(
        backend::workspace::project::build::build_document(system, document, apply(set_cutoff(650.0f))));
    // Two failed compiles came before this one, yet the first good build still gets number 0.
    EXPECT_EQ(system.generation, 0u);
    EXPECT_EQ(system.next_generation, 1u);

    fail_compiles = true;
    EXPECT_FALSE(
        backend::workspace::project::build::build_document(system, document, apply(new_stack_clip())));
    EXPECT_EQ(system.generation, 0u);
    fail_compiles = false;
    // Removing the clip that the failed build never took in still compiles. The result is
    // generation 1, not 2, because the failure used up no number.
    EXPECT_TRUE(backend::workspace::project::build::build_document(
        system, document, apply(DocumentEdit{DocumentEdit::RemoveClip{ids::id<cd::ClipId>(0x91)}})));
    EXPECT_EQ(system.generation, 1u);
    EXPECT_EQ(system.next_generation, 2u);
    EXPECT_EQ(system.compile_cache.generation, 1u);
    // The three are the opening, the cutoff edit to 700 and the inserted clip.
    std::size_t failures = 0;
    for (const backend_test::LoggedRecord& record : sink.records())
        failures += record.message == "Failed to build the document" ? 1 : 0;
    EXPECT_EQ(failures, 3u);
}

} // namespace workspace_project_build_build_system_test
