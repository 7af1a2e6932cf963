// The timing walk: uses that look alike share a record and keep their own keys, a tempo enters the
// signature only where it is needed, key patterns tell signatures apart, and odd document tempi stay finite.

#include "corvane/src/build/timing/timing_walk.h"

#include "corvane/src/build/timing/root_context.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace build_timing_timing_walk_test
{

using namespace corvane::build::timing;
using namespace corvane::document;
using clip::context::ContextKind;
using clip::core::AnyClipCore;
using clip::core::timeline::Beats;
using corvane_test::id_with;

// The holder is the root in most tests and plays the other clip through the first and second
// instance. Inputs x and y are declared on the holder, p and q on the played clip.
const ClipId holder = id_with<ClipId>(0x10, 1);
const ClipId played = id_with<ClipId>(0x10, 2);
const InstanceId first = id_with<InstanceId>(0x40, 1);
const InstanceId second = id_with<InstanceId>(0x40, 2);
const ClipInputId x = id_with<ClipInputId>(0x20, 1);
const ClipInputId y = id_with<ClipInputId>(0x20, 2);
const ClipInputId p = id_with<ClipInputId>(0x20, 3);
const ClipInputId q = id_with<ClipInputId>(0x20, 4);

AnyClipCore notes_core()
{
    return AnyClipCore(*clip::core::notes::NotesCore::create(Beats{Beats::ticks_per_beat}));
}

InputPath core_path(const char* id)
{
    return InputPath{InputPath::CoreInput{CoreInputId::checked(id)}};
}

// Binding this path sets the tempo that one instance hands to its clip, so two uses of the same
// clip can run at different tempi.
InputPath tempo_of_instance(InstanceId instance)
{
    return InputPath{InputPath::InstanceContext{instance, ContextKind::tempo}};
}

InputPath input_of_instance(InstanceId instance, ClipInputId input)
{
    return InputPath{InputPath::InstanceInput{instance, input}};
}

// A notes clip whose "bpm" follows the tempo handed to it.
void tempo_reader(corvane_test::DocumentFixture& f, ClipId id)
{
    // Without this binding a notes clip does not depend on the tempo it is handed, which is what
    // tells the two cases of the tempo test apart.
    f.clip(id, notes_core()).base(id, core_path("bpm"), Source::context(ContextKind::tempo));
}

// The outcome of one walk. The root's timing is an index into the records, so the two have to be
// kept together.
struct Timed
{
    std::vector<ClipTiming> records;
    InstanceTiming root;
};

Timed time_root(const Document& document, ClipId id, float tempo = 120.0f)
{
    const corvane::build::LeftOutMap left_out;
    TimingContext walk(document, left_out);
    const clip::Clip& clip = *document.clip(id);
    // The root has to be timed before the records are moved out, as this call is what fills them.
    // The empty left-out map means that every clip counts as compiled.
    InstanceTiming root = compute_timings(walk, id, clip, root_input_context(id, clip, tempo));
    return {std::move(walk.records), std::move(root)};
}

// Looks only at the root's own instances, not at deeper ones. The root's index leads to its
// record, and the entry there has to be a timing: std::get throws on an unknown extent. The
// reference lives as long as the Timed it came from.
const InstanceTiming& use(const Timed& timed, InstanceId instance)
{
    return std::get<InstanceTiming>(timed.records.at(timed.root.timing).instances.at(instance));
}

ValueKey root_input(ClipId clip, ClipInputId input)
{
    return ValueKey{ValueKey::RootInput{clip, input}};
}

// The range has to be measured in beats; std::get throws for another domain.
const Tempo& beats_tempo(const TimeRange& range)
{
    return std::get<Domain::Beats>(range.domain.value).tempo;
}

TEST(TimingWalk, EqualRangesUnderOtherKeysShareOneRecordWithTheirOwnKeys)
{
    corvane_test::DocumentFixture f;
    tempo_reader(f, played);
    // Both inputs have the same value and bounds, 120 within 20 to 999, so the two uses differ in
    // nothing but the key of their tempo.
    f.clip(holder, corvane_test::stack_core())
        .input(holder, x, corvane_test::decimal_input(120.0f, 20.0f, 999.0f))
        .input(holder, y, corvane_test::decimal_input(120.0f, 20.0f, 999.0f))
        .instance(holder, first, played)
        .instance(holder, second, played)
        .base(holder, tempo_of_instance(first), Source::input(x))
        .base(holder, tempo_of_instance(second), Source::input(y));
    const Timed timed = time_root(f.document(), holder);

    // One record for the holder and one for the played clip, although it is played twice.
    ASSERT_EQ(timed.records.size(), 2u);
    const InstanceTiming& one = use(timed, first);
    const InstanceTiming& two = use(timed, second);
    EXPECT_EQ(one.timing, two.timing);
    const ClipTiming& record = timed.records.at(one.timing);
    // The shared record stores a single clock, with one key. Each use keeps its own key apart from
    // it, and tempo_of puts that key on the record's clock: x for the first use, y for the second.
    const Tempo& clock = std::get<Tempo>(record.clock);
    EXPECT_EQ(clock.min_bpm, 120.0);
    EXPECT_EQ(one.tempo_of(clock).key, root_input(holder, x));
    EXPECT_EQ(two.tempo_of(clock).key, root_input(holder, y));
    // The extents belong to the uses, not to the shared record, so the tempo inside their ranges
    // must carry the key of the use as well. Both ends of the tail are checked.
    for (const auto& [timing, key] :
         {std::pair{&one, root_input(holder, x)}, std::pair{&two, root_input(holder, y)}})
    {
        const Extent& extent = std::get<Extent>(timing->extent);
        EXPECT_EQ(beats_tempo(extent.tail_start).key, key);
        EXPECT_EQ(beats_tempo(extent.tail_end).key, key);
    }
}

TEST(TimingWalk, TheTempoCountsOnlyForClipsThatNeedIt)
{
    struct Case
    {
        const char* name;
        bool reads_tempo;
        std::size_t records;
    };
    // Without a tempo reader, 90 and 140 make no difference: one record for the holder and one for
    // the played clip. With one, the played clip is timed at 90 and again at 140, which makes
    // three.
    for (const Case& c : {Case{"a clip that needs no tempo is timed once", false, 2},
                          Case{"a clip that reads the tempo is timed per tempo", true, 3}})
    {
        SCOPED_TRACE(c.name);
        corvane_test::DocumentFixture f;
        if (c.reads_tempo)
            tempo_reader(f, played);
        else
            f.clip(played, notes_core());
        f.clip(holder, corvane_test::stack_core())
            .instance(holder, first, played)
            .instance(holder, second, played)
            .instance_tempo(holder, first, 90.0f)
            .instance_tempo(holder, second, 140.0f);
        const Timed timed = time_root(f.document(), holder);
        EXPECT_EQ(timed.records.size(), c.records);
        // The count alone would not show which uses share, so the indices are compared too: equal
        // exactly when the clip ignores the tempo.
        EXPECT_EQ(use(timed, first).timing == use(timed, second).timing, !c.reads_tempo);
    }
}

TEST(TimingWalk, OneKeyAndTwoKeysOfEqualRangesDiffer)
{
    corvane_test::DocumentFixture f;
    f.clip(played, corvane_test::stack_core())
        .input(played, p, corvane_test::decimal_input(0.5f, 0.0f, 1.0f))
        .input(played, q, corvane_test::decimal_input(0.5f, 0.0f, 1.0f));
    // All values and ranges are equal. In the first use p and q both follow x, so they always move
    // together; in the second p follows x and q follows y, so they can move apart. A signature
    // made of ranges alone would merge the two.
    f.clip(holder, corvane_test::stack_core())
        .input(holder, x, corvane_test::decimal_input(0.5f, 0.0f, 1.0f))
        .input(holder, y, corvane_test::decimal_input(0.5f, 0.0f, 1.0f))
        .instance(holder, first, played)
        .instance(holder, second, played)
        .base(holder, input_of_instance(first, p), Source::input(x))
        .base(holder, input_of_instance(first, q), Source::input(x))
        .base(holder, input_of_instance(second, p), Source::input(x))
        .base(holder, input_of_instance(second, q), Source::input(y));
    const Timed timed = time_root(f.document(), holder);
    // The holder and two records for the played clip, one for each pattern of keys.
    EXPECT_EQ(timed.records.size(), 3u);
    EXPECT_NE(use(timed, first).timing, use(timed, second).timing);
}

TEST(TimingWalk, ConstantsCompareByTheirBits)
{
    corvane_test::DocumentFixture f;
    f.clip(played, corvane_test::stack_core())
        .input(played, p, corvane_test::decimal_input(0.5f, 0.0f, 1.0f));
    // The two zeros are equal under ==, but the sign bit differs. Comparing them as floats would
    // give both uses one record.
    f.clip(holder, corvane_test::stack_core())
        .instance(holder, first, played)
        .instance(holder, second, played)
        .instance_value(holder, first, p, ScalarValue::decimal(0.0f))
        .instance_value(holder, second, p, ScalarValue::decimal(-0.0f));
    const Timed timed = time_root(f.document(), holder);
    EXPECT_EQ(timed.records.size(), 3u);
    // Played clips are recorded before the clip that plays them, in the order of the instances: 0
    // and 1 for the two uses, which leaves 2 for the holder.
    EXPECT_EQ(use(timed, first).timing, 0u);
    EXPECT_EQ(use(timed, second).timing, 1u);
}

TEST(TimingWalk, RecordsGrowOnlyWithDistinctClipsAndSignatures)
{
    // Each clip plays the next through two instances: 2^depth paths, one record per clip.
    constexpr std::uint64_t depth = 6;
    corvane_test::DocumentFixture f;
    for (std::uint64_t level = 0; level <= depth; ++level)
        f.clip(id_with<ClipId>(0x70, level), corvane_test::stack_core());
    // Stops one short of the last clip, which plays nothing and ends the chain. The first argument
    // of the instance id, 0x71 or 0x72, keeps the two instances of a level apart.
    for (std::uint64_t level = 0; level < depth; ++level)
        for (std::uint64_t n = 0; n < 2; ++n)
            f.instance(id_with<ClipId>(0x70, level), id_with<InstanceId>(0x71 + n, level),
                       id_with<ClipId>(0x70, level + 1));
    const Timed timed = time_root(f.document(), id_with<ClipId>(0x70, 0));
    // Seven clips give seven records, while 64 paths lead from the root to the last clip. Without
    // sharing, the records would grow with the paths.
    EXPECT_EQ(timed.records.size(), depth + 1);
    // The deepest clip is recorded first, at index 0, and the root last, at index 6.
    EXPECT_EQ(timed.root.timing, depth);
}

TEST(TimingWalk, OddDocumentTempiGiveFiniteTimings)
{
    corvane_test::DocumentFixture f;
    tempo_reader(f, played);
    f.clip(holder, corvane_test::stack_core()).instance(holder, first, played);
    const Document document = f.document();
    // Zero, a negative number and infinity would each spoil a conversion between beats and seconds
    // if they were used as they are. The played clip reads the tempo, so the odd value does reach
    // its clock.
    for (float tempo : {0.0f, -5.0f, std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(tempo);
        const Timed timed = time_root(document, holder, tempo);
        ASSERT_EQ(timed.records.size(), 2u);
        for (const ClipTiming& record : timed.records)
        {
            const Extent& extent = std::get<Extent>(record.own);
            for (const TimeRange* range : {&extent.head, &extent.tail_start, &extent.tail_end})
            {
                EXPECT_TRUE(std::isfinite(range->min) && std::isfinite(range->max));
                // Ranges in other domains have no tempo to check. Where there is one, it has to
                // lie within 20 to 999 bpm, so the odd values must have been brought into that
                // range.
                if (const auto* beats = std::get_if<Domain::Beats>(&range->domain.value))
                {
                    EXPECT_TRUE(20.0 <= beats->tempo.min_bpm && beats->tempo.max_bpm <= 999.0);
                }
            }
        }
    }
}

// The played clip draws a Varying key of its own ("bpm" modulated by an LFO), and the holder plays it twice.
void play_a_modulated_tempo_twice(corvane_test::DocumentFixture& f)
{
    const ModulatorId lfo = id_with<ModulatorId>(0x50, 1);
    // Modulating by 10 turns the fixed tempo into a range, 120 to 130 in the test below. Such a
    // value has no input to name as its key, hence the Varying one.
    f.clip(played, notes_core())
        .modulator(played, lfo, corvane_test::lfo(1.0f, false))
        .modulation(played, core_path("bpm"), Source::modulator(lfo), 10.0f);
    f.clip(holder, corvane_test::stack_core())
        .instance(holder, first, played)
        .instance(holder, second, played);
}

TEST(TimingWalk, AMemoHitGivesInnerVaryingKeysNewSerials)
{
    // Each use of the played clip's own Varying key gets a copy.
    corvane_test::DocumentFixture f;
    play_a_modulated_tempo_twice(f);
    const Timed timed = time_root(f.document(), holder);
    // The second use is a memo hit: it adds no record, yet must not end up with the first use's
    // key, as that would claim that the two tempi move together.
    ASSERT_EQ(timed.records.size(), 2u);
    const Tempo& clock = std::get<Tempo>(timed.records.at(use(timed, first).timing).clock);
    EXPECT_EQ(clock.min_bpm, 120.0);
    EXPECT_EQ(clock.max_bpm, 130.0);
    const ValueKey one = use(timed, first).tempo_of(clock).key;
    const ValueKey two = use(timed, second).tempo_of(clock).key;
    EXPECT_TRUE(std::holds_alternative<ValueKey::Varying>(one.value));
    EXPECT_NE(one, two);
    // Even the first use does not take over the key stored in the record. That key serves only as
    // the pattern from which each use gets its own.
    EXPECT_NE(one, clock.key);
}

TEST(TimingWalk, ARootTimedForItsRecordAloneLeavesItsWholeTimingToLaterHits)
{
    // Inner Varying keys, so that a hit draws serials and the pairs of the timing are more than the
    // context's.
    corvane_test::DocumentFixture f;
    play_a_modulated_tempo_twice(f);
    const Document& document = f.document();
    const clip::Clip& clip = *document.clip(holder);
    const InputContext context = root_input_context(holder, clip, 120.0f);
    const corvane::build::LeftOutMap left_out;

    TimingContext whole(document, left_out);
    // The first call times the clips and fills the memo, the second finds the holder there. The
    // hit is the reference for the other walk below.
    const InstanceTiming timed = compute_timings(whole, holder, clip, context);
    const InstanceTiming hit = compute_timings(whole, holder, clip, context);
    // With no tempi, the comparison of sizes would hold trivially. Only sizes are compared, as the
    // hit draws new serials and its keys differ from the first ones.
    ASSERT_FALSE(timed.tempi.empty());
    EXPECT_EQ(hit.tempi.size(), timed.tempi.size());

    TimingContext index_only(document, left_out);
    // Gives back just the index of the record. The full name is needed to reach the walk's
    // function instead of the helper of the same name above.
    EXPECT_EQ(corvane::build::timing::time_root(index_only, holder, clip, context), timed.timing);
    // The same clip is asked for in full after only its index was taken. The result has to equal
    // the second call of the other walk, keys included, so the first call must have kept all that
    // a hit needs.
    EXPECT_EQ(compute_timings(index_only, holder, clip, context), hit);
    EXPECT_EQ(index_only.records, whole.records);
    // Equal serials show that timing for the index alone draws as many as timing in full.
    // Otherwise later keys would depend on which of the two calls came first.
    EXPECT_EQ(index_only.serial, whole.serial);
}

TEST(TimingWalk, AHitAfterTheRecordsMovedListsTheSamePairs)
{
    // A hit reads its pairs' keys from the records of the first use, which move as the table grows: the hit
    // must be the same whether other clips were timed in between or not. The clips in between draw no
    // serials, so the hits' keys match exactly.
    corvane_test::DocumentFixture f;
    play_a_modulated_tempo_twice(f);
    std::vector<ClipId> others;
    for (int i = 0; i < 8; ++i)
    {
        // Each clip gets an id of its own, as clips that differ do not share a record. The eight
        // records they add are meant to outgrow the space held after the first timing.
        others.push_back(id_with<ClipId>(0x11, i));
        tempo_reader(f, others.back());
    }
    const Document& document = f.document();
    const clip::Clip& clip = *document.clip(holder);
    const InputContext context = root_input_context(holder, clip, 120.0f);
    const corvane::build::LeftOutMap left_out;

    // The reference: the hit follows at once, with no other records added in between.
    TimingContext at_once(document, left_out);
    const InstanceTiming timed = compute_timings(at_once, holder, clip, context);
    const InstanceTiming hit_at_once = compute_timings(at_once, holder, clip, context);

    TimingContext later(document, left_out);
    EXPECT_EQ(compute_timings(later, holder, clip, context), timed);
    // Kept only to be compared with the address after the growth; it is not read through, as it
    // may be stale by then.
    const ClipTiming* before = later.records.data();
    for (const ClipId& other : others)
    {
        const clip::Clip& played_alone = *document.clip(other);
        corvane::build::timing::time_root(later, other, played_alone,
                                          root_input_context(other, played_alone, 120.0f));
    }
    // Makes sure that the records did move. If they had stayed in place, a hit that kept pointers
    // into the old table would pass unnoticed.
    ASSERT_NE(later.records.data(), before);
    const InstanceTiming hit_later = compute_timings(later, holder, clip, context);
    ASSERT_FALSE(hit_later.tempi.empty());
    // Equality covers the keys too, which works because both walks have drawn the same number of
    // serials before their hit.
    EXPECT_EQ(hit_later, hit_at_once);
    EXPECT_EQ(later.serial, at_once.serial);
}

} // namespace build_timing_timing_walk_test
