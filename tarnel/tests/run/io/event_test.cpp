// Tests of event views and buffers: the append rule with drops, windows and origins, sorting and sealing,
// appending one view to a buffer, assembling from parts, and every stop of the event views.

#include "tarnel/src/run/io/event.h"

#include "base/testing/alloc_counter.h"
#include "base/testing/stop_pattern.h"
#include "tarnel/src/run/allocator.h"
#include "tarnel/src/run/io/data.h"
#include "tarnel/src/run/io/event_appends.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace run_io_event_test
{

using tarnel::data_type::DataType;
using tarnel::data_type::EventKind;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Scalar;
using tarnel::run::Arena;
using namespace tarnel::run::io;

// Copies the offsets out, since std::span has no == for EXPECT_EQ to use. The copy also keeps its
// values when the buffer is changed later.
std::vector<std::uint32_t> offsets_of(const EventDataRef& view)
{
    return {view.offsets().begin(), view.offsets().end()};
}

template <class T> std::vector<T> values_of(const ElementSlice& values)
{
    std::span<const T> typed = values.typed<T>();
    return {typed.begin(), typed.end()};
}

// The shape lists the structured flag, lanes per event and capacity. What comes back is a copy of
// the view: offsets, values and cells stay in the arena, so the arena must outlive it, and an
// append through one copy is counted by the others.
EventDataMut atom_buffer(Arena& arena, PrimitiveType type, std::uint16_t lanes, std::size_t capacity)
{
    return *tarnel::run::alloc_atom_events(arena, DataShape::event({false, lanes, capacity}), type).events();
}

StructuredEventMut structured_buffer(Arena& arena, std::size_t capacity, std::span<const DataType> fields)
{
    return *tarnel::run::alloc_structured_event(arena, capacity, fields).structured_events();
}

// Buffers over test-owned arrays with guard elements after the capacity, to see that nothing is written past
// it.
struct GuardedAtomBuffer
{
    // The tests' offsets don't take this value, so an entry that still holds it was not written.
    // The payload uses −7 the same way, as the pushes store just numbers from 0 up.
    static constexpr std::uint32_t guard = 0xabababab;
    std::vector<std::uint32_t> offsets, permutation;
    std::vector<std::int32_t> values;
    // Holds the live count, the drops and the sorted flag outside the views. Views made by
    // buffer() share this state, so the storage serves one buffer at a time.
    EventCells cells;
    std::size_t capacity;

    // Four entries lie past the capacity, and four events' worth of lanes in the values. The lanes
    // given here must be passed again to buffer() and guards_intact(), which work out their limits
    // from them.
    GuardedAtomBuffer(std::size_t capacity, std::uint16_t lanes)
        : offsets(capacity + 4, guard), permutation(capacity + 4, guard), values((capacity + 4) * lanes, -7),
          capacity(capacity)
    {
    }

    // Hands over the first capacity entries alone, so the buffer can't know of the guards behind
    // them. The dereference takes the view out of the Result and requires that from_parts
    // succeeded.
    EventDataMut buffer(std::uint16_t lanes)
    {
        return *EventDataMut::from_parts(
            std::span(offsets).first(capacity), std::span(permutation).first(capacity), cells,
            ElementSliceMut::of<std::int32_t>(std::span(values).first(capacity * lanes)), lanes);
    }

    bool guards_intact(std::uint16_t lanes) const
    {
        for (std::size_t i = capacity; i < offsets.size(); ++i)
            if (offsets[i] != guard || permutation[i] != guard)
                return false;
        for (std::size_t i = capacity * lanes; i < values.size(); ++i)
            if (values[i] != -7)
                return false;
        return true;
    }
};

TEST(EventDataMutAppend, CountsDropsExactlyAndWritesNothingPastCapacity)
{
    // Capacity 0 has to drop each push and still seal. The push counts fill the buffer exactly, go
    // one over, and go far over.
    for (std::size_t capacity : {0u, 1u, 2u, 5u})
        for (std::size_t pushes : {capacity, capacity + 1, capacity + 7})
        {
            SCOPED_TRACE(testing::Message() << "capacity " << capacity << ", pushes " << pushes);
            GuardedAtomBuffer storage(capacity, 2);
            EventDataMut buffer = storage.buffer(2);
            // The offsets fall from pushes down to 1. With capacity 5 and 6 pushes the buffer
            // keeps 6, 5, 4, 3, 2 and drops the event at 1: the first to arrive stay, however
            // early the frame of a later one is.
            for (std::size_t i = 0; i < pushes; ++i)
            {
                std::int32_t lanes[2] = {static_cast<std::int32_t>(i), static_cast<std::int32_t>(100 + i)};
                // Out of order, so that sealing moves events around too.
                buffer.push_lanes<std::int32_t>(pushes - i, lanes);
            }
            EXPECT_EQ(buffer.count(), std::min(capacity, pushes));
            EXPECT_EQ(buffer.dropped(), pushes - std::min(capacity, pushes));
            EventDataRef sealed = buffer.into_ref();
            EXPECT_EQ(sealed.count(), std::min(capacity, pushes));
            EXPECT_TRUE(std::is_sorted(sealed.offsets().begin(), sealed.offsets().end()));
            EXPECT_TRUE(storage.guards_intact(2));
        }
}

// A run of appends against the envelope's own rule on a twin buffer, event by event: the indices given, and
// after the run the offsets and the cells (count, drops, order). Through a window with an origin, with
// frames outside it, past the capacity, out of order, and on buffers that already hold an event, whose
// offset the run's first append is ordered against.
TEST(EventAppends, AdmitAsTheEnvelopeDoes)
{
    struct Row
    {
        const char* name;
        // Frames as seen from the window 10..20, so 0 to 9 are inside and frame 4 is stored as
        // offset 14.
        std::vector<std::size_t> frames;
        std::vector<std::size_t> held; // appended through the envelope before the run
    };
    // In the full row 5, 3, 3 and 8 take the four places, and 2 and 6 are counted as dropped. In
    // the row outside the window 2 and 7 are taken, while 12, 10 and 40 leave no trace, not even a
    // drop. In the last row 0xfffffffe plus the base 3 wraps to 1, below the base, and must still
    // be seen as outside.
    const Row rows[] = {
        {"in order", {1, 1, 4, 9}, {}},
        {"in order, the last outside the window", {2, 5, 9, 10}, {}},
        {"out of order, full", {5, 3, 3, 8, 2, 6}, {}},
        {"outside the window", {12, 2, 10, 7, 40}, {}},
        {"before the held event", {2, 8}, {5}},
        {"after the held event", {5, 9}, {5}},
        {"full before the run", {1, 2}, {1, 2, 3, 4}},
        {"none", {}, {4}},
        {"wrapped below the base", {3, 0xfffffffe, 4}, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Arena arena(1 << 16);
        // Both buffers get the same held events and the same frames, one through the run and one
        // through the envelope. The envelope's result is the reference, so the table needs no
        // expected values.
        EventDataMut run_buffer = atom_buffer(arena, PrimitiveType::f32, 1, 4).slice_frames(10, 20);
        EventDataMut rule_buffer = atom_buffer(arena, PrimitiveType::f32, 1, 4).slice_frames(10, 20);
        for (std::size_t frame : row.held)
        {
            run_buffer.envelope().admit(frame);
            rule_buffer.envelope().admit(frame);
        }
        {
            EventAppends appends(run_buffer.envelope());
            for (std::size_t frame : row.frames)
                EXPECT_EQ(appends.admit(frame), rule_buffer.envelope().admit(frame)) << "frame " << frame;
            EXPECT_EQ(appends.count(), rule_buffer.count());
        }
        EXPECT_EQ(run_buffer.count(), rule_buffer.count());
        EXPECT_EQ(run_buffer.dropped(), rule_buffer.dropped());
        EXPECT_EQ(run_buffer.is_sorted(), rule_buffer.is_sorted());
        EXPECT_TRUE(std::equal(run_buffer.envelope().offsets,
                               run_buffer.envelope().offsets + run_buffer.count(),
                               rule_buffer.envelope().offsets));

        // The whole run at once, its offsets above a base: taken only when each frame is inside the window
        // and all fit, and then as the rule took them; otherwise the buffer is as before the run.
        EventDataMut all_buffer = atom_buffer(arena, PrimitiveType::f32, 1, 4).slice_frames(10, 20);
        for (std::size_t frame : row.held)
            all_buffer.envelope().admit(frame);
        const std::size_t held = all_buffer.count();
        const std::uint32_t base = 3;
        std::vector<std::uint32_t> offsets;
        for (std::size_t frame : row.frames)
            offsets.push_back(static_cast<std::uint32_t>(frame) + base);
        // Read off the rule's result: a frame outside the window leaves the count short, and one
        // past the capacity also raises the drops. A run of no frames fits as well, and admit_all
        // then gives the held count.
        const bool fits = rule_buffer.count() == held + row.frames.size() && rule_buffer.dropped() == 0;
        {
            EventAppends appends(all_buffer.envelope());
            const std::size_t first = appends.admit_all(offsets.data(), offsets.size(), base);
            // On success the result is the count before the run, so the places held, held + 1 and
            // so on belong to the run's events in their order.
            EXPECT_EQ(first, fits ? held : EventEnvelopeMut::rejected);
        }
        EXPECT_EQ(all_buffer.count(), fits ? rule_buffer.count() : held);
        // A refused run counts no drops, even where the rule does. In the full row the rule buffer
        // has 2 and this one has 0.
        EXPECT_EQ(all_buffer.dropped(), 0u);
        EXPECT_EQ(all_buffer.is_sorted(), fits ? rule_buffer.is_sorted() : true);
        EXPECT_TRUE(std::equal(all_buffer.envelope().offsets,
                               all_buffer.envelope().offsets + all_buffer.count(),
                               rule_buffer.envelope().offsets));
    }
}

// A long run at once against the rule, with one flaw at each place in the run (in the vector passes and in
// their remainder) or none, after a held event it may fall below or not: an event earlier than the one before
// it, which the run takes and leaves the buffer out of order, or one outside the window, for which the whole
// run is refused and the buffer stays as it was.
TEST(EventAppends, AdmitAllFindsEveryFallAndEveryFrameOutsideInALongRun)
{
    // 37 is no multiple of 2, 4, 8 or 16, so a pass over whole vectors of such a width leaves a
    // remainder to be handled apart.
    constexpr std::size_t length = 37;
    for (bool outside : {false, true})
        for (std::size_t held = 0; held <= 1; ++held)
            for (std::size_t flaw = 0; flaw <= length; ++flaw)
            {
                SCOPED_TRACE(::testing::Message()
                             << (outside ? "outside" : "fall") << ", held " << held << ", at " << flaw);
                std::vector<std::uint32_t> offsets;
                // Unflawed events rise by 3, from 5 to 3 × 36 + 5 = 113, inside the window of 200
                // frames. A fall stores 3k + 1, just one less than the event before it at 3k + 2.
                // The outside flaw, 250, is past the window. At flaw == length no event is
                // changed.
                for (std::size_t k = 0; k < length; ++k)
                    offsets.push_back(static_cast<std::uint32_t>(k != flaw ? 3 * k + 5
                                                                 : outside ? 250
                                                                           : 3 * k + 1));
                Arena arena(1 << 16);
                EventDataMut all_buffer = atom_buffer(arena, PrimitiveType::f32, 1, 64).slice_frames(5, 205);
                EventDataMut rule_buffer = atom_buffer(arena, PrimitiveType::f32, 1, 64).slice_frames(5, 205);
                if (held == 1)
                {
                    // The held event at 3 lies below the run's usual first event at 5 but above
                    // the flawed one at 1. A flaw at place 0 is therefore a fall when this event
                    // is held and none when it is not.
                    all_buffer.envelope().admit(3);
                    rule_buffer.envelope().admit(3);
                }
                for (std::uint32_t offset : offsets)
                    rule_buffer.envelope().admit(offset);
                const bool refused = outside && flaw < length;
                // The rule's own result is asserted first. It skips the one frame outside and
                // takes the other 36, where the run at once takes none.
                ASSERT_EQ(rule_buffer.count(), held + length - (refused ? 1 : 0));
                // Order survives in three cases: the outside event was not stored, there is no
                // flaw, or the flaw is the first event of an empty buffer and has nothing before
                // it to fall below.
                ASSERT_EQ(rule_buffer.is_sorted(), refused || flaw == length || (flaw == 0 && held == 0));
                {
                    EventAppends appends(all_buffer.envelope());
                    EXPECT_EQ(appends.admit_all(offsets.data(), offsets.size(), 0),
                              refused ? EventEnvelopeMut::rejected : held);
                }
                EXPECT_EQ(all_buffer.count(), refused ? held : rule_buffer.count());
                EXPECT_EQ(all_buffer.is_sorted(), rule_buffer.is_sorted());
                EXPECT_TRUE(std::equal(all_buffer.envelope().offsets,
                                       all_buffer.envelope().offsets + all_buffer.count(),
                                       rule_buffer.envelope().offsets));
            }
}

// Offsets wrap past 2^32 as the origin's arithmetic does, so a run in frame order whose offsets wrap partway
// is out of order, as the rule finds it event by event, and so is one that wraps whole after a held event
// that does not. Windows built by hand, since none cut from a buffer reaches past 2^32; the wrap at each
// place in the run, before it or nowhere.
TEST(EventAppends, AdmitAllOrdersOffsetsThatWrapAsTheRuleDoes)
{
    constexpr std::size_t length = 9;
    std::vector<std::uint32_t> frames;
    for (std::size_t k = 0; k < length; ++k)
        frames.push_back(static_cast<std::uint32_t>(4 * k + 1));
    // The offsets wrap from event `wrap` + 1 on, from frame 4 * wrap + 2; every one of them at wrap −1.
    for (std::size_t held = 0; held <= 1; ++held)
        for (int wrap = -1; wrap <= static_cast<int>(length); ++wrap)
        {
            // Chosen so that frame 4 × wrap + 1 lands on the last offset, 2^32 − 1. For wrap 2 the
            // origin is 2^32 − 10: frame 9 is stored as 2^32 − 1 and frame 13 as 3. At wrap −1 the
            // origin itself is the last offset, so frame 1 is already stored as 0. At 8 and 9 even
            // the last frame, 33, stays below the wrap.
            const std::uint32_t origin =
                wrap < 0 ? UINT32_MAX : 0u - static_cast<std::uint32_t>(4 * wrap + 2);
            SCOPED_TRACE(::testing::Message() << "held " << held << ", wrap " << wrap);
            // Storage for one envelope. Its 16 places exceed the 10 events appended at most, so
            // capacity plays no part in the result.
            struct Twin
            {
                std::vector<std::uint32_t> offsets = std::vector<std::uint32_t>(16);
                std::vector<std::uint32_t> permutation = std::vector<std::uint32_t>(16);
                EventCells cells;
            } all, rule;
            const EventEnvelopeMut all_envelope{
                all.offsets.data(), all.permutation.data(), &all.cells, 16, origin, 0x100};
            const EventEnvelopeMut rule_envelope{
                rule.offsets.data(), rule.permutation.data(), &rule.cells, 16, origin, 0x100};
            if (held == 1)
            {
                // Frame 0 is stored as the origin itself, which has not wrapped. At wrap −1 the
                // run then starts below it, at offset 0.
                all_envelope.admit(0);
                rule_envelope.admit(0);
            }
            for (std::uint32_t frame : frames)
                rule_envelope.admit(frame);
            // A fall needs one offset before the wrap and one after it. Wraps 0 to 7 split the run
            // itself. At wrap −1 the run lies wholly after the wrap, so it falls only against a
            // held event.
            const bool falls = (wrap >= 0 && wrap + 1 < static_cast<int>(length)) || (wrap < 0 && held == 1);
            ASSERT_EQ(rule.cells.sorted, !falls);
            {
                EventAppends appends(all_envelope);
                EXPECT_EQ(appends.admit_all(frames.data(), frames.size(), 0), held);
            }
            EXPECT_EQ(all.cells.count, rule.cells.count);
            EXPECT_EQ(all.cells.sorted, rule.cells.sorted);
            // Compares the 16 entries in full, so a non-zero write beyond the run's own events
            // shows up too.
            EXPECT_EQ(all.offsets, rule.offsets);
        }
}

TEST(EventDataMutSeal, SortsIntoFrameOrderAndKeepsAppendOrderOfEqualFrames)
{
    Arena arena(1 << 16);
    EventDataMut buffer = atom_buffer(arena, PrimitiveType::f32, 1, 8);
    const std::size_t frames[] = {5, 3, 5, 0, 3};
    for (std::size_t i = 0; i < 5; ++i)
    {
        buffer.push(frames[i], static_cast<float>(i));
        // The flag falls at the second push, 3 after 5, and stays down: the next pair, 3 then 5,
        // is in order again, but the buffer as a whole is not.
        EXPECT_EQ(buffer.is_sorted(), i == 0) << "after push " << i;
    }
    EventDataRef sealed = buffer.into_ref();
    EXPECT_EQ(offsets_of(sealed), (std::vector<std::uint32_t>{0, 3, 3, 5, 5}));
    // Values are push numbers and tell equal frames apart. The events at 3 were pushes 1 and 4,
    // those at 5 pushes 0 and 2, and each pair keeps its order.
    EXPECT_EQ(values_of<float>(sealed.values()), (std::vector<float>{3, 1, 4, 0, 2}));
    // into_ref sorts the buffer's own storage, so the buffer itself is in order afterwards.
    EXPECT_TRUE(buffer.is_sorted());
    // The permutation scratch is back to the identity and sealing again moves nothing.
    EXPECT_EQ(offsets_of(buffer.into_ref()), offsets_of(sealed));
}

// Random appends against a stable sort of (offset, append index), for each payload form, over a block's few
// frames (many ties) and over offsets spread across the whole 32-bit range.
TEST(EventDataMutSeal, MatchesStableSortForEveryPayloadForm)
{
    // 200 events over 41 frames must collide, which tests ties. The wide range goes past 2^31, so
    // offsets compared as signed numbers would sort wrongly.
    for (std::size_t widest : {std::size_t{40}, std::size_t{4000000000u}})
    {
        SCOPED_TRACE(testing::Message() << "frames up to " << widest);
        std::mt19937 random(7);
        std::uniform_int_distribution<std::size_t> frame(0, widest);
        // Elements of 8, 4 and 1 bytes, and one field with 3 lanes, so a sort that moves a field
        // by the wrong width spoils the values checked below.
        const DataType fields[] = {DataType::primitive(PrimitiveType::f64),
                                   DataType::vector(PrimitiveType::i32, 3),
                                   DataType::primitive(PrimitiveType::bool_)};
        for (std::uint16_t lanes : {0, 1, 4, 100}) // 0 stands for a Unit atom, 100 for the structured form
        {
            SCOPED_TRACE(testing::Message() << "form " << lanes);
            Arena arena(1 << 16);
            // Pairs of offset and push number. After sorting, the push number at place p says
            // which event's payload must lie there.
            std::vector<std::pair<std::uint32_t, std::size_t>> expected;
            std::vector<std::size_t> appended_frames;
            for (std::size_t i = 0; i < 200; ++i)
            {
                std::size_t f = frame(random);
                appended_frames.push_back(f);
                expected.push_back({static_cast<std::uint32_t>(f), i});
            }
            // Compares the offsets alone, so std::stable_sort leaves equal frames in push order,
            // the order that sealing has to keep.
            std::stable_sort(expected.begin(), expected.end(),
                             [](auto& a, auto& b) { return a.first < b.first; });

            EventDataRef sealed = EventDataRef::declared({});
            if (lanes == 100)
            {
                StructuredEventMut buffer = structured_buffer(arena, 200, fields);
                for (std::size_t i = 0; i < 200; ++i)
                {
                    // Each field but the constant lane is derived from i, so a value read back
                    // names its event: for i = 6 the row is 6.0, {6, −6, 7}, true. The arrays last
                    // one iteration, so push_row has to copy them.
                    double a = static_cast<double>(i);
                    std::int32_t b[3] = {static_cast<std::int32_t>(i), -static_cast<std::int32_t>(i), 7};
                    bool c = i % 3 == 0;
                    ElementSlice row[3] = {ElementSlice::of<double>(std::span(&a, 1)),
                                           ElementSlice::of<std::int32_t>(b),
                                           ElementSlice::of<bool>(std::span(&c, 1))};
                    buffer.push_row(appended_frames[i], row);
                }
                sealed = buffer.into_ref();
            }
            else if (lanes == 0)
            {
                EventDataMut buffer = atom_buffer(arena, PrimitiveType::unit, 1, 200);
                for (std::size_t f : appended_frames)
                    buffer.push(f, tarnel::data_type::UnitElement{});
                sealed = buffer.into_ref();
            }
            else
            {
                EventDataMut buffer = atom_buffer(arena, PrimitiveType::i64, lanes, 200);
                std::vector<std::int64_t> run(lanes);
                for (std::size_t i = 0; i < 200; ++i)
                {
                    for (std::size_t j = 0; j < lanes; ++j)
                        run[j] = static_cast<std::int64_t>(i * 1000 + j);
                    buffer.push_lanes<std::int64_t>(appended_frames[i], run);
                }
                sealed = buffer.into_ref();
            }

            ASSERT_EQ(sealed.count(), 200u);
            for (std::size_t p = 0; p < 200; ++p)
            {
                auto [offset, source] = expected[p];
                ASSERT_EQ(sealed.offsets()[p], offset) << "position " << p;
                if (lanes == 100)
                {
                    ASSERT_EQ(sealed.field_values(0).typed<double>()[p], static_cast<double>(source));
                    std::span<const std::int32_t> b = sealed.field_values(1).typed<std::int32_t>();
                    ASSERT_EQ(b[p * 3], static_cast<std::int32_t>(source));
                    ASSERT_EQ(b[p * 3 + 1], -static_cast<std::int32_t>(source));
                    ASSERT_EQ(b[p * 3 + 2], 7);
                    ASSERT_EQ(sealed.field_values(2).typed<bool>()[p], source % 3 == 0);
                }
                else if (lanes > 0)
                {
                    for (std::size_t j = 0; j < lanes; ++j)
                        ASSERT_EQ(sealed.values().typed<std::int64_t>()[p * lanes + j],
                                  static_cast<std::int64_t>(source * 1000 + j));
                }
            }
        }
    }
}

TEST(EventDataMutWindow, StoresOffsetsInTheBufferNumberingAndIgnoresFramesOutside)
{
    Arena arena(1 << 16);
    EventDataMut fresh = atom_buffer(arena, PrimitiveType::i32, 1, 4);
    EXPECT_EQ(fresh.origin(), 0u);
    // A buffer that was not cut has the largest 32-bit number as its frame count, so no block
    // length limits the frames it takes.
    EXPECT_EQ(fresh.frames(), UINT32_MAX);

    EventDataMut window = fresh.slice_frames(10, 20);
    EXPECT_EQ(window.origin(), 10u);
    EXPECT_EQ(window.frames(), 10u);
    window.push(4, 1);                               // frame 14 of the buffer
    window.push(10, 2);                              // outside the window: ignored, not dropped
    EventDataMut inner = window.slice_frames(2, 50); // frames 12..20
    EXPECT_EQ(inner.frames(), 8u);
    inner.push(7, 3);                                // frame 19
    inner.push(8, 4);                                // outside
    // Unlike a dense stream view, which stops on a reversed range, an event window accepts it and
    // admits nothing.
    EventDataMut closed = window.slice_frames(6, 3); // start past end: no frames at all
    EXPECT_EQ(closed.frames(), 0u);
    closed.push(0, 5);

    // Pushes made through the windows count here, as the cuts share the arrays and cells of the
    // buffer they came from.
    EXPECT_EQ(fresh.count(), 2u);
    EXPECT_EQ(fresh.dropped(), 0u);
    EventDataRef sealed = fresh.into_ref();
    EXPECT_EQ(offsets_of(sealed), (std::vector<std::uint32_t>{14, 19}));
    EXPECT_EQ(values_of<std::int32_t>(sealed.values()), (std::vector<std::int32_t>{1, 3}));
    // Any window's sealed view carries the window's origin.
    EXPECT_EQ(window.into_ref().origin(), 10u);
}

TEST(EventDataRefSlice, KeepsTheEventsOfTheFrameRange)
{
    const std::uint32_t offsets[] = {0, 4, 4, 9};
    const float values[] = {1, 2, 3, 4, 5, 6, 7, 8}; // two lanes per event
    // The last three arguments are lanes per event, origin and capacity. The capacity of 10 is
    // more than the 4 events need, and a cut keeps it unchanged, as the check in the loop shows.
    EventDataRef view = *EventDataRef::atom(offsets, ElementSlice::of<float>(values), 2, 0, 10);
    struct Case
    {
        std::size_t start, end;
        std::vector<std::uint32_t> offsets;
        std::vector<float> values;
        std::uint32_t origin;
    };
    // The start is inclusive and the end is not: 4..9 keeps both events at 4 and leaves out the
    // one at 9, along with its lanes 7 and 8. The empty cut still takes 9 as its origin, and an
    // end past the last frame is accepted.
    const Case cases[] = {
        {4, 9, {4, 4}, {3, 4, 5, 6}, 4},
        {9, 9, {}, {}, 9},
        {0, 10, {0, 4, 4, 9}, {1, 2, 3, 4, 5, 6, 7, 8}, 0},
        {5, 100, {9}, {7, 8}, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        EventDataRef cut = view.slice_frames(c.start, c.end);
        EXPECT_EQ(offsets_of(cut), c.offsets);
        EXPECT_EQ(values_of<float>(cut.values()), c.values);
        EXPECT_EQ(cut.origin(), c.origin);
        EXPECT_EQ(cut.capacity(), 10u);
    }
    // Frames count from the view's own origin: frames 0..1 of the 4..9 cut hold both events at 4.
    EXPECT_EQ(view.slice_frames(4, 9).slice_frames(0, 1).count(), 2u);
}

TEST(EventDataMutExtend, RebasesFromTheSourceOriginAndDropsWhatFallsOutside)
{
    Arena arena(1 << 16);
    const std::uint32_t offsets[] = {2, 4, 6, 12};
    const std::int32_t values[] = {20, 40, 60, 120};
    // The cut removes the event at 2 and moves the origin to 4, so the rest count as frames 0, 2
    // and 8 of the source. Extending works with these frames, not with the stored offsets.
    EventDataRef source =
        EventDataRef::atom(offsets, ElementSlice::of<std::int32_t>(values), 1, 0, 4)->slice_frames(4, 100);
    ASSERT_EQ(source.origin(), 4u);

    DataMut target =
        tarnel::run::alloc_atom_events(arena, DataShape::event({false, 1, 2}), PrimitiveType::i32);
    // The window has frames 0 to 7, so frame 8 misses it by one. That event is ignored and not
    // counted as dropped, though the buffer is full by then.
    target.slice_frames(0, 8).extend_from(DataRef::event(source));
    const EventDataMut& buffer = *target.events();
    EXPECT_EQ(buffer.count(), 2u); // 4 → 0 and 6 → 2; 12 → 8 lies outside the window
    EXPECT_EQ(buffer.dropped(), 0u);
    EventDataRef sealed = buffer.into_ref();
    EXPECT_EQ(offsets_of(sealed), (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(values_of<std::int32_t>(sealed.values()), (std::vector<std::int32_t>{40, 60}));

    // A full buffer drops and counts what the window admits.
    target.extend_from(DataRef::event(source));
    EXPECT_EQ(buffer.count(), 2u);
    // Without the window frame 8 is admitted too, so three events find the buffer full.
    EXPECT_EQ(buffer.dropped(), 3u);

    // A window that starts later re-bases onto its own origin; an offset below the source origin wraps
    // out of every window.
    DataMut later =
        tarnel::run::alloc_atom_events(arena, DataShape::event({false, 1, 8}), PrimitiveType::i32);
    later.slice_frames(3, 30).extend_from(DataRef::event(source));
    EXPECT_EQ(offsets_of(later.events()->into_ref()), (std::vector<std::uint32_t>{3, 5, 11}));
}

TEST(StructuredEventMutExtend, AppendsRowsAfterTheExistingOnes)
{
    Arena arena(1 << 16);
    const DataType fields[] = {DataType::primitive(PrimitiveType::i32),
                               DataType::vector(PrimitiveType::f32, 2)};
    StructuredEventMut source_buffer = structured_buffer(arena, 8, fields);
    for (std::int32_t i = 0; i < 4; ++i)
    {
        float pair[2] = {static_cast<float>(i), static_cast<float>(i) + 0.5f};
        ElementSlice row[2] = {ElementSlice::of<std::int32_t>(std::span(&i, 1)),
                               ElementSlice::of<float>(pair)};
        source_buffer.push_row(static_cast<std::size_t>(3 * i), row); // frames 0, 3, 6, 9
    }
    EventDataRef source = source_buffer.into_ref().slice_frames(3, 10); // rows 1..3, origin 3
    EXPECT_EQ(source.first_row(), 1u);
    EXPECT_EQ(source.row_count(), 3u);

    StructuredEventMut target = structured_buffer(arena, 3, fields);
    const std::int32_t first = 99;
    const float first_pair[2] = {9.0f, 9.5f};
    ElementSlice row[2] = {ElementSlice::of<std::int32_t>(std::span(&first, 1)),
                           ElementSlice::of<float>(first_pair)};
    // Held at frame 1 before the extend, so the appended rows must go after it in storage and be
    // sorted around it on sealing.
    target.push_row(1, row);
    DataMut::event(target).slice_frames(0, 5).extend_from(DataRef::event(source));
    // Source frames 0, 3 and 6 of its view: 0 and 3 fit the window of 5 frames, 6 does not.
    EXPECT_EQ(target.count(), 3u);
    EXPECT_EQ(target.dropped(), 0u);
    EventDataRef sealed = target.into_ref();
    // Source row 1 lands at frame 0, before the held 99 at frame 1, and row 2 lands at frame 3.
    // Both fields must show that same row order, or values of different events would mix.
    EXPECT_EQ(offsets_of(sealed), (std::vector<std::uint32_t>{0, 1, 3}));
    EXPECT_EQ(values_of<std::int32_t>(sealed.field_values(0)), (std::vector<std::int32_t>{1, 99, 2}));
    EXPECT_EQ(values_of<float>(sealed.field_values(1)), (std::vector<float>{1, 1.5f, 9, 9.5f, 2, 2.5f}));

    // A window of 8 frames holds all three, whose rows are then taken whole.
    StructuredEventMut roomy = structured_buffer(arena, 4, fields);
    roomy.push_row(1, row);
    DataMut::event(roomy).slice_frames(0, 8).extend_from(DataRef::event(source));
    EXPECT_EQ(roomy.count(), 4u);
    sealed = roomy.into_ref();
    EXPECT_EQ(offsets_of(sealed), (std::vector<std::uint32_t>{0, 1, 3, 6}));
    EXPECT_EQ(values_of<std::int32_t>(sealed.field_values(0)), (std::vector<std::int32_t>{1, 99, 2, 3}));
    EXPECT_EQ(values_of<float>(sealed.field_values(1)),
              (std::vector<float>{1, 1.5f, 9, 9.5f, 2, 2.5f, 3, 3.5f}));
}

TEST(StructuredEventMutPush, WritesOneScalarPerField)
{
    Arena arena(1 << 16);
    const DataType note[] = {DataType::primitive(PrimitiveType::i32), DataType::primitive(PrimitiveType::i64),
                             DataType::primitive(PrimitiveType::f32),
                             DataType::primitive(PrimitiveType::f32)};
    StructuredEventMut buffer = structured_buffer(arena, 4, note);
    const Scalar late[] = {Scalar::i32(60), Scalar::i64(-1), Scalar::f32(0.5f), Scalar::f32(0.25f)};
    const Scalar early[] = {Scalar::i32(64), Scalar::i64(7), Scalar::f32(1.0f), Scalar::f32(0.0f)};
    // The later frame goes in first, so sealing has to swap the rows in each of the four columns.
    buffer.push(9, late);
    buffer.push(2, early);
    EventDataRef sealed = buffer.into_ref();
    EXPECT_EQ(offsets_of(sealed), (std::vector<std::uint32_t>{2, 9}));
    EXPECT_EQ(values_of<std::int32_t>(sealed.field_values(0)), (std::vector<std::int32_t>{64, 60}));
    EXPECT_EQ(values_of<std::int64_t>(sealed.field_values(1)), (std::vector<std::int64_t>{7, -1}));
    EXPECT_EQ(values_of<float>(sealed.field_values(2)), (std::vector<float>{1.0f, 0.5f}));
    EXPECT_EQ(sealed.arity(), 4u);
    EXPECT_EQ(sealed.field_type(1), DataType::primitive(PrimitiveType::i64));
}

TEST(EventViews, AnswerFieldQueries)
{
    Arena arena(1 << 16);
    DataMut atom = tarnel::run::alloc_atom_events(arena, DataShape::event({false, 3, 4}), PrimitiveType::f64);
    EXPECT_EQ(atom.arity(), 1u);
    EXPECT_EQ(atom.field_lanes(0), 3u);
    // An atom counts as one field. Its field type includes the lanes, here a vector of 3, while
    // element_type names the type of a single lane.
    EXPECT_EQ(atom.field_type(0), DataType::vector(PrimitiveType::f64, 3));
    EXPECT_EQ(atom.element_type(), DataType::primitive(PrimitiveType::f64));
    EXPECT_EQ(atom.as_ref().element_type(), DataType::primitive(PrimitiveType::f64));
    EXPECT_EQ(atom.as_ref().shape(), DataShape::event({false, 3, 4}));

    const DataType declared[] = {DataType::vector(PrimitiveType::f32, 2),
                                 DataType::primitive(PrimitiveType::bool_),
                                 DataType::vector(PrimitiveType::i32, 1)};
    // Declared types alone make a view that answers field queries, though it has no events. Its
    // shape is structured, with arity 3 and capacity 0.
    DataRef empty = DataRef::event(EventDataRef::declared(declared));
    EXPECT_EQ(empty.arity(), 3u);
    EXPECT_EQ(empty.field_lanes(0), 2u);
    EXPECT_EQ(empty.field_lanes(1), 1u);
    EXPECT_EQ(empty.field_type(2), DataType::primitive(PrimitiveType::i32)); // one lane reads as Primitive
    EXPECT_EQ(empty.shape(), DataShape::event({true, 3, 0}));
    EXPECT_EQ(empty.slice_frames(2, 5).events()->origin(), 2u);
}

TEST(EventDataMutAsRef, ViewsASortedBufferWithoutSorting)
{
    Arena arena(1 << 16);
    DataMut buffer =
        tarnel::run::alloc_atom_events(arena, DataShape::event({false, 1, 4}), PrimitiveType::bool_);
    // Equal frames count as in order, so 1, 1, 3 leaves the sorted flag up, and as_ref can read
    // the buffer as it stands.
    buffer.events()->push(1, true);
    buffer.events()->push(1, false);
    buffer.events()->push(3, true);
    DataRef view = buffer.as_ref();
    EXPECT_EQ(offsets_of(*view.events()), (std::vector<std::uint32_t>{1, 1, 3}));
    EXPECT_EQ(buffer.slice_frames_as_ref(2, 4).events()->count(), 1u);
}

TEST(EventPayloadError, AssemblyChecksInOrderWithExactTexts)
{
    const std::uint32_t sorted[] = {1, 2, 2};
    const std::uint32_t unsorted[] = {3, 1};
    // Six values fit three events of two lanes, so the same array is right for 2 lanes and wrong
    // for 1.
    const float six[6] = {};
    const float two[2] = {};
    struct Case
    {
        const char* name;
        base::Result<EventDataRef, EventPayloadError> result;
        int code;
        const char* text;
    };
    // The cases pin the order of the checks. Six values don't match 0 lanes either, yet the
    // missing lane is what gets reported. The capacity case has sorted offsets and 3 × 2 = 6
    // values, so nothing is wrong but 3 events for a capacity of 2.
    const Case cases[] = {
        {"ZeroLanes", EventDataRef::atom(sorted, ElementSlice::of<float>(six), 0, 0, 8), 0,
         "an event payload needs at least one lane"},
        {"UnitPayloadLength", EventDataRef::atom(sorted, ElementSlice::unit(0), 1, 0, 8), 2,
         "payload of 0 elements is not the 3 the timeline needs"},
        {"PayloadLength", EventDataRef::atom(sorted, ElementSlice::of<float>(six), 1, 0, 8), 2,
         "payload of 6 elements is not the 3 the timeline needs"},
        {"Unsorted", EventDataRef::atom(unsorted, ElementSlice::of<float>(two), 1, 0, 8), 5,
         "event offsets are not sorted non-decreasing"},
        {"CountOverCapacity", EventDataRef::atom(sorted, ElementSlice::of<float>(six), 2, 0, 2), 6,
         "live event count 3 exceeds capacity 2"},
        {"EmptyAtomZeroLanes", EventDataRef::empty_atom(PrimitiveType::f32, 0), 0,
         "an event payload needs at least one lane"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.result.ok());
        EXPECT_EQ(c.result.error().code(), c.code);
        EXPECT_EQ(c.result.error().text(), c.text);
    }
    // Real arrays can't be made large enough to cause this error, so its text is read straight
    // from the factory.
    EXPECT_EQ(EventPayloadError::payload_overflow().text(),
              "event payload spans more than usize::MAX elements");
    EventDataRef empty = *EventDataRef::empty_atom(PrimitiveType::f32, 2);
    EXPECT_EQ(empty.count(), 0u);
    // An empty payload must still have a non-null address, so a null pointer is no sign of an
    // empty view.
    EXPECT_NE(empty.values().data(), nullptr);
}

TEST(EventPayloadError, WritableAssemblyChecksPartsAgainstTheCapacity)
{
    // The offsets set the capacity, 4 here, and the other parts are measured against it. The
    // permutation starts one short, while the 8 floats are right for 2 lanes.
    std::vector<std::uint32_t> offsets(4), permutation(3), scratch(4);
    std::vector<float> values(8);
    std::vector<std::int32_t> field_values(7);
    EventCells cells;
    auto atom = EventDataMut::from_parts(offsets, permutation, cells, ElementSliceMut::of<float>(values), 2);
    ASSERT_FALSE(atom.ok());
    EXPECT_EQ(atom.error().text(), "permutation of 3 elements is not the capacity of 4");

    permutation.resize(4);
    // Field 0 has its 4 × 2 = 8 values. Field 1 is one short, so the error must name index 1 and
    // not the first field.
    FieldRecord records[] = {{ElementSliceMut::of<float>(values), 2},
                             {ElementSliceMut::of<std::int32_t>(field_values), 2}};
    FieldView views[2];
    StructuredPayload payload{records, views, scratch, true};
    auto structured = StructuredEventMut::from_parts(offsets, permutation, cells, payload);
    ASSERT_FALSE(structured.ok());
    EXPECT_EQ(structured.error().code(), 4);
    EXPECT_EQ(structured.error().text(), "field 1 holds 7 elements, not the 8 its 2 lanes per event need");

    EXPECT_EQ(EventPayloadError::capacity_exceeds_u32(4294967296u).text(),
              "event capacity 4294967296 exceeds u32::MAX");
    // The cells come from the caller and may already hold a count, so assembly checks that against
    // the capacity as well: 5 live events can't lie in 4 places.
    cells.count = 5;
    EXPECT_EQ(EventDataMut::from_parts(offsets, permutation, cells, ElementSliceMut::of<float>(values), 2)
                  .error()
                  .text(),
              "live event count 5 exceeds capacity 4");
}

TEST(EventBuffers, AppendSortAndSealWithoutAllocating)
{
    Arena arena(1 << 16);
    const DataType fields[] = {DataType::primitive(PrimitiveType::f32),
                               DataType::vector(PrimitiveType::i64, 2)};
    // Declared after the arena, whose creation may allocate. The buffers below are made while it
    // is active, so they have to take their memory from the arena alone.
    vessik_testing::ScopedForbidAllocation forbid;
    EventDataMut atom = atom_buffer(arena, PrimitiveType::f32, 1, 64);
    StructuredEventMut structured = structured_buffer(arena, 64, fields);
    for (std::size_t i = 0; i < 80; ++i)
    {
        // 37 and 50 share no factor, so the frames visit each of the 50 values, jumping about as
        // 0, 37, 24, before they repeat. From i = 50 on there are ties, and from i = 64 on the
        // buffer is full.
        atom.push((i * 37) % 50, static_cast<float>(i));
        float a = static_cast<float>(i);
        std::int64_t b[2] = {1, 2};
        ElementSlice row[2] = {ElementSlice::of<float>(std::span(&a, 1)), ElementSlice::of<std::int64_t>(b)};
        structured.push_row((i * 37) % 50, row);
    }
    EventDataRef sealed = atom.into_ref();
    EventDataMut copy = atom_buffer(arena, PrimitiveType::f32, 1, 64);
    copy.extend_from(sealed.slice_frames(10, 40));
    structured.into_ref();
    EXPECT_EQ(atom.dropped(), 16u);
}

struct StopCase
{
    const char* name;
    void (*stop)();
    const char* message;
};

// Built at the first call and kept for the life of the process, so the views the helpers return
// stay valid after the helper has ended.
Arena& death_arena()
{
    static Arena arena(1 << 16);
    return arena;
}

DataMut atom_mut(PrimitiveType type, std::uint16_t lanes)
{
    return tarnel::run::alloc_atom_events(death_arena(), DataShape::event({false, lanes, 4}), type);
}

// The second field has 2 lanes, which rules out the scalar push. four_fields has one lane per
// field and allows it, so a case can choose which rule comes into play.
const DataType two_fields[] = {DataType::primitive(PrimitiveType::f32),
                               DataType::vector(PrimitiveType::i32, 2)};
const DataType four_fields[] = {
    DataType::primitive(PrimitiveType::i32), DataType::primitive(PrimitiveType::i64),
    DataType::primitive(PrimitiveType::f32), DataType::primitive(PrimitiveType::f32)};

DataMut structured_mut(std::span<const DataType> fields)
{
    return tarnel::run::alloc_structured_event(death_arena(), 4, fields);
}

DataRef dense_ref()
{
    static float values[2] = {};
    return DataRef::uniform(ElementSlice::of<float>(values));
}

// Texts that name two numbers or types get two different ones, such as width 3 against 2 or arity
// 4 against 2, so a message that swaps source and destination fails here.
const StopCase stop_cases[] = {
    {"PushOnSeveralLanes", [] { atom_mut(PrimitiveType::f32, 3).events()->push(0, 1.0f); },
     "push is scalar-only, but this payload has 3 lanes; use push_lanes"},
    {"PushOfOtherType", [] { atom_mut(PrimitiveType::f32, 1).events()->push(0, 1.0); },
     "expected f64, got f32"},
    {"PushRowLength",
     []
     {
         const Scalar row[] = {Scalar::i32(1), Scalar::i64(2), Scalar::f32(3)};
         structured_mut(four_fields).structured_events()->push(0, row);
     },
     "push: a row of length 3 for a structured event of arity 4"},
    {"PushOnMultiLaneField",
     []
     {
         const Scalar row[] = {Scalar::f32(1), Scalar::i32(2)};
         structured_mut(two_fields).structured_events()->push(0, row);
     },
     "push: a scalar row for a structured event with a field of more than one lane — use push_row"},
    {"RowValueOfOtherType",
     []
     {
         // Just the third value is off, an f64 for an f32 field. Numbers are not converted to the
         // field's type.
         const Scalar row[] = {Scalar::i32(1), Scalar::i64(2), Scalar::f64(3), Scalar::f32(4)};
         structured_mut(four_fields).structured_events()->push(0, row);
     },
     "structured event field element type mismatch"},
    {"ExtendAtomFromStructured",
     [] { atom_mut(PrimitiveType::f32, 1).extend_from(DataRef::event(EventDataRef::declared(two_fields))); },
     "extend_from: structured/atom event mismatch"},
    {"ExtendStructuredFromAtom",
     [] {
         // The source has no events, and still the kinds are compared: a mismatch stops the call
         // even when there is nothing to copy.
         structured_mut(two_fields)
             .extend_from(DataRef::event(*EventDataRef::empty_atom(PrimitiveType::f32, 1)));
     },
     "extend_from: structured/atom event mismatch"},
    {"ExtendOfOtherType",
     []
     {
         atom_mut(PrimitiveType::f32, 1)
             .extend_from(DataRef::event(*EventDataRef::empty_atom(PrimitiveType::i64, 1)));
     },
     "extend_from element type mismatch: dst f32, src i64"},
    {"ExtendOfOtherWidth",
     []
     {
         atom_mut(PrimitiveType::f32, 2)
             .extend_from(DataRef::event(*EventDataRef::empty_atom(PrimitiveType::f32, 3)));
     },
     "extend_from: a source of width 3 for a payload of width 2"},
    {"ExtendOfOtherArity",
     [] { structured_mut(two_fields).extend_from(DataRef::event(EventDataRef::declared(four_fields))); },
     "extend_from: a source of arity 4 for a structured event of arity 2"},
    {"ExtendOfOtherFieldWidth",
     []
     {
         static const DataType wider[] = {DataType::primitive(PrimitiveType::f32),
                                          DataType::vector(PrimitiveType::i32, 5)};
         structured_mut(two_fields).extend_from(DataRef::event(EventDataRef::declared(wider)));
     },
     "extend_from: a source whose field 1 has width 5 for a field of width 2"},
    {"ExtendOfOtherFieldType",
     []
     {
         static const DataType other[] = {DataType::primitive(PrimitiveType::f64),
                                          DataType::vector(PrimitiveType::i32, 2)};
         DataMut source = structured_mut(other);
         static const double one = 1.0;
         const std::int32_t lanes[2] = {};
         ElementSlice row[2] = {ElementSlice::of<double>(std::span(&one, 1)),
                                ElementSlice::of<std::int32_t>(lanes)};
         // The source gets one real event at frame 0, so there is a row to copy. Arity and widths
         // agree, which leaves field 0, f64 against f32, as the one difference.
         source.structured_events()->push_row(0, row);
         structured_mut(two_fields).extend_from(source.into_ref());
     },
     "structured event field element type mismatch"},
    {"ExtendFromDeclaredTypesWithEvents",
     []
     {
         // The window 0..10 admits frames 1 and 2 and turns 30 away, so the text counts 2 events
         // and not 3. A view of declared types has no columns to take their values from.
         static const std::uint32_t offsets[] = {1, 2, 30};
         structured_mut(two_fields)
             .slice_frames(0, 10)
             .extend_from(DataRef::event(EventDataRef::declared(two_fields, offsets, 0, 3)));
     },
     "2 events out of range: empty structured event has no events"},
    {"AsRefUnsorted",
     []
     {
         DataMut buffer = atom_mut(PrimitiveType::f32, 1);
         buffer.events()->push(5, 1.0f);
         buffer.events()->push(3, 2.0f);
         buffer.as_ref();
     },
     "as_ref requires sorted state; use into_ref to seal an unsorted buffer"},
    {"SliceAsRefUnsorted",
     []
     {
         // The range 0..4 holds just the event at 3, which taken alone is in order. The state of
         // the buffer as a whole decides, not that of the cut.
         DataMut buffer = atom_mut(PrimitiveType::f32, 1);
         buffer.events()->push(5, 1.0f);
         buffer.events()->push(3, 2.0f);
         buffer.slice_frames_as_ref(0, 4);
     },
     "as_ref requires sorted state; use into_ref to seal an unsorted buffer"},
    {"StructuredAsRef", [] { structured_mut(two_fields).as_ref(); },
     "structured-event as_ref needs an owned ref; use into_ref"},
    {"StructuredSliceAsRef", [] { structured_mut(two_fields).slice_frames_as_ref(0, 1); },
     "structured-event slice_frames needs an owned ref; use into_ref"},
    {"FieldPastAtomArity", [] { atom_mut(PrimitiveType::f32, 2).field_lanes(1); },
     "field 1 out of range for an event of arity 1"},
    {"FieldPastStructuredArity", [] { structured_mut(two_fields).field_type(2); },
     "field 2 out of range for an event of arity 2"},
    {"FieldPastViewArity", [] { DataRef::event(EventDataRef::declared(two_fields)).field_lanes(7); },
     "field 7 out of range for an event of arity 2"},
    {"ElementTypeOfStructuredView", [] { DataRef::event(EventDataRef::declared(two_fields)).element_type(); },
     "typecheck-unreachable: a structured event has no single element type"},
    {"ElementTypeOfStructuredBuffer", [] { structured_mut(two_fields).element_type(); },
     "typecheck-unreachable: a structured event has no single element type"},
    {"ScalarOfStructuredView", [] { DataRef::event(EventDataRef::declared(two_fields)).scalar<float>(); },
     "typecheck-unreachable: a structured event has no single element type"},
    {"LanesOfDense", [] { dense_ref().field_lanes(0); }, "typecheck-unreachable: lanes are an event concept"},
    {"FieldOfDense", [] { dense_ref().field_type(0); },
     "typecheck-unreachable: an event field is an event concept"},
    {"ArityOfDense", [] { dense_ref().arity(); }, "typecheck-unreachable: arity is an event concept"},
    {"ExtendFromDense", [] { atom_mut(PrimitiveType::f32, 1).extend_from(dense_ref()); },
     "typecheck-unreachable: extend_from is an event concept"},
    {"ChannelOfEvents", [] { atom_mut(PrimitiveType::f32, 1).as_ref().channel<float>(0); },
     "typecheck-unreachable: channels are a Uniform/Stream concept"},
    {"ChannelMutOfEvents", [] { atom_mut(PrimitiveType::f32, 1).channel_mut<double>(0); },
     "typecheck-unreachable: channels are a Uniform/Stream concept"},
    {"ChannelCountOfEvents", [] { structured_mut(two_fields).channels(); },
     "typecheck-unreachable: channels are a Uniform/Stream concept"},
    {"IterChannelsOfEvents", [] { atom_mut(PrimitiveType::f32, 1).iter_channels_mut<float>(); },
     "typecheck-unreachable: channels are a Uniform/Stream concept"},
    {"FlatOfEvents", [] { atom_mut(PrimitiveType::f32, 1).flat_mut<float>(); },
     "typecheck-unreachable: Event has no flat mutable slice view"},
    {"PiecewiseOfEvents", [] { atom_mut(PrimitiveType::f32, 1).as_ref().as_piecewise<float>(); },
     "typecheck-unreachable: Piecewise is dense-only; Event has no piecewise view"},
    {"PiecewiseMutOfEvents", [] { atom_mut(PrimitiveType::f32, 1).into_piecewise_mut<float>(); },
     "typecheck-unreachable: Piecewise is dense-only; Event has no piecewise view"},
    {"ScalarOfEvents", [] { atom_mut(PrimitiveType::f32, 1).as_ref().scalar<float>(); },
     "DataRef is not a scalar"},
    {"ScalarMutOfEvents", [] { atom_mut(PrimitiveType::f32, 1).scalar_mut<float>(); },
     "DataMut is not a scalar"},
    {"PayloadErrorStop", [] { EventPayloadError::field_length(2, 3, 4, 2).stop(); },
     "field 2 holds 3 elements, not the 4 its 2 lanes per event need"},
};

TEST(EventViewsDeathTest, StopsWithExactMessage)
{
    // Each call stops in a child process of its own, so what it appended to death_arena is gone
    // for the next case, and the order of the cases doesn't matter.
    for (const StopCase& c : stop_cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), vessik_testing::stop_pattern(c.message));
    }
}

} // namespace run_io_event_test
