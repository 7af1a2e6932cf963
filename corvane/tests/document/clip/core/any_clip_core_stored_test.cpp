// A live core turned into its stored record: every kind's fields copied, notes and lane items keyed by
// ascending identifier whatever the map's order, lanes in lane order, and each kind read back unchanged.

#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/src/document/storage/records/core.h"
#include "corvane/src/document/storage/tidy.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace document_clip_core_any_clip_core_stored_test
{

using namespace corvane::document;
using namespace corvane::document::clip::core;
using corvane_test::id_of;
namespace records = corvane::document::storage::records;
using timeline::Beats;

constexpr std::int64_t beat = Beats::ticks_per_beat;

// The position in this list is what pairs a core with its record in EveryKindCopiesItsFields, so a
// core added here needs its record at the same place there. Kinds with optional parts or several
// modes appear twice, once for each form.
std::vector<AnyClipCore> every_kind()
{
    std::unordered_map<notes::NoteId, notes::Note> notes;
    // This note starts one beat before zero, and the negative start has to be kept as it is. It
    // also goes in ahead of the note with the lower identifier 0x02, which the record must list
    // first.
    notes.emplace(id_of<notes::NoteId>(0xc0), notes::Note{Beats{-beat}, Beats{2}, 61.0f, 0.5f});
    notes.emplace(id_of<notes::NoteId>(0x02), notes::Note{Beats{3}, Beats{0}, 60.0f, 1.0f});
    timeline::Timeline line = *timeline::Timeline::create(Beats{4 * beat});
    // The first lane has the higher identifier, 0xa0 against 0x0b. Lanes keep their position, so
    // sorting them the way notes and items are sorted would swap the two.
    line.insert_lane(0, id_of<LaneId>(0xa0),
                     timeline::Lane{"drums", {{id_of<InstanceId>(0x31), Beats{beat}}}});
    line.insert_lane(1, id_of<LaneId>(0x0b),
                     timeline::Lane{std::nullopt, {{id_of<InstanceId>(0x32), Beats{-5}}}});
    return {
        AnyClipCore(audio::AudioCore{id_of<AssetId>(0x11), {1, 2, 30, 40}, {audio::LoadMode::InMemory{}}}),
        AnyClipCore(audio::AudioCore{id_of<AssetId>(0x12), {0, 0, 7, 9}, {audio::LoadMode::Stream{250}}}),
        AnyClipCore(stack::StackCore{{id_of<InstanceId>(0x22), id_of<InstanceId>(0x21)}}),
        AnyClipCore(sequence::SequenceCore{{id_of<InstanceId>(0x24), id_of<InstanceId>(0x23)}}),
        AnyClipCore(choice::ChoiceCore{{id_of<InstanceId>(0x26), id_of<InstanceId>(0x25)},
                                       {choice::ChoiceMode::Random{99}}}),
        AnyClipCore(choice::ChoiceCore{{}, {choice::ChoiceMode::Selection{}}}),
        AnyClipCore(loop::LoopCore{id_of<InstanceId>(0x27), loop::LoopMode::count}),
        AnyClipCore(loop::LoopCore{std::nullopt, loop::LoopMode::forever}),
        AnyClipCore(*notes::NotesCore::create(Beats{2 * beat}, std::move(notes))),
        AnyClipCore(std::move(line)),
    };
}

TEST(AnyClipCoreStored, EveryKindCopiesItsFields)
{
    const std::vector<AnyClipCore> cores = every_kind();
    const std::vector<records::AnyClipCoreV12> expected{
        records::AudioCoreV12{id_of<AssetId>(0x11), {1, 2, 30, 40}, records::InMemoryLoadV3{}},
        records::AudioCoreV12{id_of<AssetId>(0x12), {0, 0, 7, 9}, records::StreamLoadV3{250}},
        records::StackCoreV12{{id_of<InstanceId>(0x22), id_of<InstanceId>(0x21)}},
        records::SequenceCoreV12{{id_of<InstanceId>(0x24), id_of<InstanceId>(0x23)}},
        records::ChoiceCoreV12{{id_of<InstanceId>(0x26), id_of<InstanceId>(0x25)},
                               records::RandomChoiceV8{99}},
        records::ChoiceCoreV12{{}, records::SelectionChoiceV8{}},
        records::LoopCoreV12{id_of<InstanceId>(0x27), records::LoopModeV12::count},
        records::LoopCoreV12{std::nullopt, records::LoopModeV12::forever},
        records::NotesV10{{{id_of<notes::NoteId>(0x02), records::NoteV5{3, 0, 60.0f, 1.0f}},
                           {id_of<notes::NoteId>(0xc0), records::NoteV5{-beat, 2, 61.0f, 0.5f}}},
                          2 * beat},
        records::TimelineV10{
            {records::LaneV10{id_of<LaneId>(0xa0), "drums", {{id_of<InstanceId>(0x31), beat}}},
             records::LaneV10{id_of<LaneId>(0x0b), std::nullopt, {{id_of<InstanceId>(0x32), -5}}}},
            4 * beat},
    };
    // Must stop the test when the sizes differ, because the loop indexes expected by a position in
    // cores and would otherwise read past the end of a shorter list.
    ASSERT_EQ(cores.size(), expected.size());
    for (std::size_t i = 0; i < cores.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(cores[i].to_stored() == expected[i]);
        // Reading the record back must give an equal core, which also catches a field that was
        // left out of the live-to-stored direction and of the expected record alike.
        EXPECT_TRUE(corvane::document::storage::core_from_stored(cores[i].to_stored()) == cores[i]);
    }
}

// Notes and lane items inserted in every order, into maps of few and many buckets, come out by identifier.
TEST(AnyClipCoreStored, NotesAndLaneItemsComeOutByIdentifierWhateverTheInsertionOrder)
{
    // Two of the bytes are above 0x7f. Compared as signed values, 0x90 and 0xff would be negative
    // and come before 0x05, so the expected order also requires an unsigned comparison.
    const std::array<std::uint8_t, 4> bytes{0x90, 0x05, 0xff, 0x41};
    // next_permutation visits all 24 orders only when it starts from the sorted one, and returns
    // false once it wraps round to it. The do loop makes sure the sorted order itself is tried
    // too.
    std::array<std::size_t, 4> order{0, 1, 2, 3};
    do
    {
        for (const std::size_t buckets : {1u, 64u})
        {
            SCOPED_TRACE(testing::Message()
                         << order[0] << order[1] << order[2] << order[3] << " " << buckets);
            // The argument is a minimum bucket count. It can change the order in which the map is
            // walked, but not what it holds. Both maps are built anew in each pass because they
            // are moved into the cores below.
            std::unordered_map<notes::NoteId, notes::Note> notes(buckets);
            std::unordered_map<InstanceId, Beats> items(buckets);
            for (const std::size_t i : order)
            {
                // The start is the index into bytes, which ties every note's content to its
                // identifier.
                notes.emplace(id_of<notes::NoteId>(bytes[i]),
                              notes::Note{Beats{static_cast<std::int64_t>(i)}, Beats{1}, 60.0f, 1.0f});
                items.emplace(id_of<InstanceId>(bytes[i]), Beats{static_cast<std::int64_t>(i)});
            }
            timeline::Timeline line = *timeline::Timeline::create(Beats{0});
            line.insert_lane(0, id_of<LaneId>(1), timeline::Lane{std::nullopt, std::move(items)});

            const records::AnyClipCoreV12 stored_notes =
                AnyClipCore(*notes::NotesCore::create(Beats{0}, std::move(notes))).to_stored();
            std::vector<std::uint8_t> note_order;
            std::vector<std::int64_t> note_starts;
            for (const auto& [id, note] : std::get<records::NotesV10>(stored_notes).notes)
            {
                note_order.push_back(id.uuid.bytes()[0]);
                note_starts.push_back(note.start_beats);
            }
            EXPECT_EQ(note_order, (std::vector<std::uint8_t>{0x05, 0x41, 0x90, 0xff}));
            // Sorted identifiers 0x05, 0x41, 0x90, 0xff sit at indexes 1, 3, 0, 2 of bytes.
            // Matching starts show that each note moved together with its key and that the keys
            // were not sorted on their own.
            EXPECT_EQ(note_starts, (std::vector<std::int64_t>{1, 3, 0, 2}));

            const records::AnyClipCoreV12 stored_line = AnyClipCore(std::move(line)).to_stored();
            std::vector<std::uint8_t> item_order;
            // std::get throws if the record holds another kind, and at(0) throws if the lane was
            // lost, so a wrong record fails the test instead of being read.
            for (const auto& [instance, start] :
                 std::get<records::TimelineV10>(stored_line).lanes.at(0).items)
                item_order.push_back(instance.uuid.bytes()[0]);
            EXPECT_EQ(item_order, (std::vector<std::uint8_t>{0x05, 0x41, 0x90, 0xff}));
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

} // namespace document_clip_core_any_clip_core_stored_test
