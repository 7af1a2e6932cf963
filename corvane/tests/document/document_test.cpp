// Adding clips to a document with their tree entries (a refusal changes nothing), looking them up, new
// documents, and the core input defaults a new clip holds.

#include "corvane/src/document/document.h"

#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace document_document_test
{

using namespace corvane::document;
using namespace corvane::document::clip;
using namespace corvane::document::tree;
using corvane_test::id_of;

// An empty sequence core declares no inputs, so the clip starts without core input values and
// differs from its siblings only by name.
Clip named_clip(const char* name)
{
    return Clip::create(name, core::AnyClipCore(core::sequence::SequenceCore{}));
}

// Three ways in that must refuse alike. insert_clip reports just success or an error, place_clip
// also gives the place taken and hands the clip back when refused, and place_clip_entry adds a
// tree entry without a clip.
enum class Op
{
    insert,
    place,
    place_entry,
};

const char* op_name(Op op)
{
    // Each enumerator is listed and there is no default, so a compiler that checks switches over
    // enums can point out a new one. The last case leaves the switch to reach the final return.
    switch (op)
    {
    case Op::insert:
        return "insert_clip";
    case Op::place:
        return "place_clip";
    case Op::place_entry:
        break;
    }
    return "place_clip_entry";
}

// One attempt and its outcome. When error is set the attempt must be refused and place is not
// looked at; when it is empty, place is where the tree must show the entry.
struct InsertCase
{
    const char* name;
    ClipId id;
    // A parent folder and an index. No parent means the top level and no index means the end, so
    // {} appends at the top level.
    TreeLocation location;
    // The refusal, or the place the entry takes.
    std::optional<ClipInsertError> error;
    TreePlace place;
};

class DocumentInsert : public ::testing::Test
{
protected:
    // A folder and one clip at the top level, an id that only the tree places, inside the folder.
    void SetUp() override
    {
        // The order matters: the folder must exist before an entry goes into it. Afterwards the
        // top level holds the folder at 0 and the held clip at 1, and the folder holds entry_only
        // at 0. The expected places in the table count from this.
        ASSERT_TRUE(document.clip_tree.insert_folder("folder", folder, {}).ok());
        ASSERT_TRUE(document.insert_clip(held, {}, named_clip("held")).ok());
        ASSERT_TRUE(document.place_clip_entry(entry_only, {folder, std::nullopt}).ok());
    }

    const FolderId folder = id_of<FolderId>(0xf0);
    const ClipId held = id_of<ClipId>(0x01);
    const ClipId entry_only = id_of<ClipId>(0x02);
    const ClipId fresh = id_of<ClipId>(0x03);
    // Googletest builds a new fixture for each test, so edits made to this document in one test
    // don't reach another.
    Document document = Document::new_with_fresh_id(48000);
};

ClipInsertError taken()
{
    return {ClipInsertError::IdAlreadyTaken{}};
}

// Wraps the tree's error as the document reports it, so a row can state which reason inside the
// location error it expects.
ClipInsertError location(TreeInsertError error)
{
    return {ClipInsertError::LocationError{error}};
}

// Runs each of the nine rows through each of the three operations, 27 attempts in all, so that
// their checks can't drift apart.
TEST_F(DocumentInsert, RefusesBeforeChangingAnything)
{
    const FolderId missing = id_of<FolderId>(0x99);
    // The end of the top level is 2 because two entries stand there. In the folder, which holds
    // one entry, index 1 is its end and allowed, while 2 is past it. The two rows that pair a
    // taken id with a bad location fix the order of the checks: the taken id is reported first.
    const InsertCase cases[] = {
        {"TopLevelEnd", fresh, {}, std::nullopt, {std::nullopt, 2}},
        {"TopLevelStart", fresh, {std::nullopt, 0}, std::nullopt, {std::nullopt, 0}},
        {"InFolderAtItsEnd", fresh, {folder, 1}, std::nullopt, {folder, 1}},
        {"IdTaken", held, {}, taken(), {}},
        {"IdTakenAndParentMissing", held, {missing, std::nullopt}, taken(), {}},
        {"IdTakenAndIndexPastTheEnd", held, {std::nullopt, 7}, taken(), {}},
        {"ParentMissing", fresh, {missing, std::nullopt}, location(TreeInsertError::parent_not_found), {}},
        {"IndexPastTheEnd", fresh, {folder, 2}, location(TreeInsertError::index_out_or_bounds), {}},
        {"IdOnlyTheTreePlaces", entry_only, {}, location(TreeInsertError::clip_already_placed), {}},
    };
    for (Op op : {Op::insert, Op::place, Op::place_entry})
        for (const InsertCase& c : cases)
        {
            SCOPED_TRACE(std::string(op_name(op)) + " " + c.name);
            // Each attempt works on a copy, which keeps the fixture's document as the untouched
            // state to compare with after a refusal.
            Document subject = document;
            const Clip clip = named_clip(c.name);
            std::optional<ClipInsertError> error;
            std::optional<TreePlace> place;
            if (op == Op::insert)
            {
                // A success gives no place to record here, so for insert_clip the position is
                // checked only through the tree's locate.
                auto result = subject.insert_clip(c.id, c.location, clip);
                if (!result)
                    error = result.error();
            }
            else if (op == Op::place)
            {
                auto result = subject.place_clip(c.id, c.location, clip);
                if (result)
                    place = *result;
                else
                {
                    error = result.error().error;
                    // A refused clip comes back inside the error, unchanged, so a caller that gave
                    // it away can try again elsewhere.
                    EXPECT_EQ(result.error().clip, clip);
                }
            }
            else
            {
                auto result = subject.place_clip_entry(c.id, c.location);
                if (result)
                    place = *result;
                else
                    error = result.error();
            }

            EXPECT_EQ(error, c.error);
            // A refusal must leave both the clips and the tree as they were; checking one alone
            // would miss a half-done insertion. The row's place means nothing here, hence the
            // continue.
            if (c.error)
            {
                EXPECT_EQ(subject.clips, document.clips);
                EXPECT_EQ(subject.clip_tree, document.clip_tree);
                continue;
            }
            // Reads the position back from the tree, which covers all three operations, whatever
            // they return.
            EXPECT_EQ(subject.clip_tree.locate(ClipTreeEntry::clip(c.id)), c.place);
            if (op != Op::insert)
            {
                EXPECT_EQ(place, c.place);
            }
            // Only the tree gains an entry: the map of clips stays equal and the lookup still
            // gives null, the state entry_only is in from the start.
            if (op == Op::place_entry)
            {
                EXPECT_EQ(subject.clips, document.clips);
                EXPECT_EQ(subject.clip(c.id), nullptr);
            }
            else
            {
                ASSERT_NE(subject.clip(c.id), nullptr);
                EXPECT_EQ(*subject.clip(c.id), clip);
                EXPECT_EQ(subject.clips.size(), document.clips.size() + 1);
            }
        }
}

// A lookup goes by the clips held and not by the tree, so entry_only gives null although the tree
// places it, just as the unplaced id does.
TEST_F(DocumentInsert, LooksUpOnlyClipsItHolds)
{
    ASSERT_NE(document.clip(held), nullptr);
    EXPECT_EQ(document.clip(held)->name, "held");
    EXPECT_EQ(document.clip(entry_only), nullptr);
    EXPECT_EQ(document.clip(fresh), nullptr);
    EXPECT_EQ(Document::new_with_fresh_id(44100).clip(held), nullptr);

    // The pointer leads to the held clip itself, not to a copy, so the edit shows when the clip is
    // read again through the const overload.
    document.clip(held)->description = "edited";
    EXPECT_EQ(std::as_const(document).clip(held)->description, "edited");
}

// Both tree errors give the same text, so the message alone doesn't tell a missing parent from a
// clip placed twice; the error value does.
TEST(ClipInsertError, Texts)
{
    EXPECT_EQ(taken().message(), "Clip ID already taken");
    EXPECT_EQ(location(TreeInsertError::parent_not_found).message(), "Invalid insertion location");
    EXPECT_EQ(location(TreeInsertError::clip_already_placed).message(), "Invalid insertion location");
}

TEST(Document, NewWithFreshIdIsEmpty)
{
    const Document first = Document::new_with_fresh_id(48000);
    const Document second = Document::new_with_fresh_id(48000);
    EXPECT_NE(first.id, second.id);
    // In the 8-4-4-4-12 form of a UUID, index 14 follows 8 digits, a dash, 4 digits and a dash,
    // which makes it the version digit. A 4 there marks a random UUID.
    EXPECT_EQ(first.id.to_string()[14], '4');
    EXPECT_EQ(first.sample_rate, 48000u);
    EXPECT_EQ(Document::new_with_fresh_id(44100).sample_rate, 44100u);
    EXPECT_TRUE(first.name.empty());
    EXPECT_TRUE(first.authors.empty());
    EXPECT_TRUE(first.description.empty());
    EXPECT_TRUE(first.context_values.empty());
    EXPECT_TRUE(first.clips.empty());
    EXPECT_EQ(first.clip_tree, ClipTree{});
    EXPECT_EQ(first.assets.size(), 0u);
}

TEST(Context, FirstHeldIsTheTempo)
{
    context::ContextValues values{{context::ContextKind::tempo, ScalarValue::decimal(120.0f)}};
    EXPECT_EQ(context::Context::first_held(values), ScalarValue::decimal(120.0f));
}

struct NewClipCase
{
    const char* name;
    core::AnyClipCore core;
    // Keyed by the input id's text, so rows can spell out ids such as "enabled:" followed by an
    // instance id.
    std::map<std::string, ScalarValue> values;
};

TEST(Clip, CreateHoldsTheDefaultOfEachDeclaredInput)
{
    const InstanceId a = id_of<InstanceId>(0xa1);
    const InstanceId b = id_of<InstanceId>(0xb2);
    const ScalarValue on = ScalarValue::boolean(true);
    // The defaults depend on the core's mode and instances as well as its type. A choice between
    // two instances has the single value "selection" at 0 when chosen by selection, but a weight
    // of 1.0 for each instance at random. Audio and sequence cores declare nothing, so their maps
    // stay empty.
    const NewClipCase cases[] = {
        {"Audio",
         core::AnyClipCore(
             core::audio::AudioCore{id_of<AssetId>(9), {}, {core::audio::LoadMode::InMemory{}}}),
         {}},
        {"Sequence", core::AnyClipCore(core::sequence::SequenceCore{{a, b}}), {}},
        {"StackOfTwo",
         core::AnyClipCore(core::stack::StackCore{{a, b}}),
         {{"enabled:" + a.to_string(), on}, {"enabled:" + b.to_string(), on}}},
        {"ChoiceBySelection",
         core::AnyClipCore(core::choice::ChoiceCore{{a, b}, {core::choice::ChoiceMode::Selection{}}}),
         {{"selection", ScalarValue::integer(0)}}},
        {"ChoiceAtRandom",
         core::AnyClipCore(core::choice::ChoiceCore{{a, b}, {core::choice::ChoiceMode::Random{7}}}),
         {{"weight:" + a.to_string(), ScalarValue::decimal(1.0f)},
          {"weight:" + b.to_string(), ScalarValue::decimal(1.0f)}}},
        {"LoopCounting",
         core::AnyClipCore(core::loop::LoopCore{a, core::loop::LoopMode::count}),
         {{"condition", on}, {"count", ScalarValue::integer(2)}}},
        {"Notes",
         core::AnyClipCore(*core::notes::NotesCore::create(core::timeline::Beats{0})),
         {{"bpm", ScalarValue::decimal(120.0f)}}},
        {"Timeline",
         core::AnyClipCore(*core::timeline::Timeline::create(core::timeline::Beats{0})),
         {{"bpm", ScalarValue::decimal(120.0f)}}},
    };
    for (const NewClipCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Clip clip = Clip::create("Name", c.core);
        // Copied into a map sorted by text, so the whole sets are compared at once: an unexpected
        // default fails just as a missing one does.
        std::map<std::string, ScalarValue> held;
        for (const auto& [id, value] : clip.core_input_values)
            held.emplace(id.to_string(), value);
        EXPECT_EQ(held, c.values);
        EXPECT_EQ(clip.core, c.core);
        EXPECT_EQ(clip.name, "Name");
        EXPECT_EQ(clip.description, "");
        EXPECT_EQ(clip.color.palette_index, 0);
        EXPECT_FALSE(clip.is_public);
        // Several of these cores name the instances a and b, yet create adds no instance records
        // for them; that is left to the caller.
        EXPECT_TRUE(clip.instances.empty());
        EXPECT_TRUE(clip.inputs.order.empty() && clip.inputs.records.empty());
        EXPECT_TRUE(clip.modulators.order.empty() && clip.modulators.modulators.empty());
        EXPECT_TRUE(clip.mixer.channels.empty() && clip.mixer.outputs.empty() &&
                    clip.mixer.channel_records.empty());
        EXPECT_TRUE(clip.connections.modulations.empty() && clip.connections.outputs.empty());
    }
    // A missing name stays missing and doesn't turn into an empty string.
    EXPECT_EQ(Clip::create(std::nullopt, core::AnyClipCore(core::sequence::SequenceCore{})).name,
              std::nullopt);
}

} // namespace document_document_test
