// Tests of block-buffer allocation in the arena: each port type's buffer, zero-filling over reused memory,
// the initial state of event buffers, and every allocation stop.

#include "tarnel/src/run/allocator.h"

#include "base/testing/alloc_counter.h"
#include "base/testing/stop_pattern.h"

#include <gtest/gtest.h>

#include <cstring>

namespace run_allocator_test
{

using tarnel::data_type::DataType;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Scalar;
using tarnel::data_type::Timing;
using tarnel::ops::AtomType;
using tarnel::ops::FieldType;
using tarnel::ops::PortType;
using tarnel::run::Arena;
using namespace tarnel::run::io;

// An arena whose memory is dirty, so that only zero-filling can make buffers read zero.
Arena dirty_arena()
{
    Arena arena(1 << 16);
    // Takes the full 64 KiB in one piece and sets the bytes to 0xff. A smaller piece would leave
    // memory that may read zero by chance.
    std::memset(arena.allocate_bytes(1 << 16, 64), 0xff, 1 << 16);
    // Makes the dirtied bytes available again. Without it the arena would be full and the test's
    // own allocations would find no room.
    arena.reset();
    return arena;
}

// True for zero bytes, so for a buffer without frames the element count is the check that carries
// weight.
bool all_zero(const void* data, std::size_t bytes)
{
    const auto* p = static_cast<const unsigned char*>(data);
    return std::all_of(p, p + bytes, [](unsigned char b) { return b == 0; });
}

TEST(AllocEventPayload, MakesZeroedDenseBuffersOfThePortShape)
{
    struct Case
    {
        const char* name;
        AtomType port;
        std::size_t frames;
        Timing timing;
        std::size_t elements;
        std::size_t channels;
    };
    // A uniform buffer holds one value per lane whatever the frame count: width 3 with 64 frames
    // gives 3 elements. A stream holds frames times channels: 128 * 2 = 256. A port without width
    // counts as one channel.
    const Case cases[] = {
        {"UniformWidth3", {PrimitiveType::f32, 3, Timing::uniform}, 64, Timing::uniform, 3, 3},
        {"UniformScalar", {PrimitiveType::i64, std::nullopt, Timing::uniform}, 64, Timing::uniform, 1, 1},
        {"StreamStereo", {PrimitiveType::f32, 2, Timing::stream}, 128, Timing::stream, 256, 2},
        {"StreamNoFrames", {PrimitiveType::f64, 2, Timing::stream}, 0, Timing::stream, 0, 2},
        {"StreamScalarBool", {PrimitiveType::bool_, std::nullopt, Timing::stream}, 5, Timing::stream, 5, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new arena for each case, so the buffer under test lies in memory that still holds
        // 0xff.
        Arena arena = dirty_arena();
        DataMut buffer = tarnel::run::alloc_event_payload(arena, PortType(c.port), c.frames, 16);
        // Ends the test on a mismatch, because the lines below pick the uniform or the stream
        // accessor by this timing and dereference the result.
        ASSERT_EQ(buffer.timing(), c.timing);
        EXPECT_EQ(buffer.channels(), c.channels);
        EXPECT_EQ(buffer.element_type(), DataType::primitive(c.port.element));
        ElementSliceMut values =
            c.timing == Timing::uniform ? *buffer.uniform_values() : buffer.stream_data()->values;
        EXPECT_EQ(values.size(), c.elements);
        EXPECT_TRUE(all_zero(values.data(), c.elements * tarnel::data_type::element_size(c.port.element)));
        // The address must be a multiple of the element size, so that typed access to the arena's
        // raw bytes is aligned.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) %
                      tarnel::data_type::element_size(c.port.element),
                  0u);
        if (c.timing == Timing::stream)
        {
            // Neighbouring channels lie 1 element apart and neighbouring frames as many elements
            // apart as there are channels. In the stereo case, frame 3 of channel 1 is element 3 *
            // 2 + 1 = 7.
            StreamDataShape interleaved{1, c.frames, c.channels, static_cast<std::uint16_t>(c.channels)};
            EXPECT_EQ(buffer.stream_data()->shape, interleaved);
        }
    }
}

TEST(AllocEventPayload, MakesEmptySortedEventBuffersWithoutAWindowLimit)
{
    Arena arena = dirty_arena();
    DataMut atom = tarnel::run::alloc_event_payload(
        arena, PortType(AtomType{PrimitiveType::i32, 2, Timing::event}), 64, 8);
    const EventDataMut* events = atom.events();
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->lanes(), 2u);
    EXPECT_EQ(events->capacity(), 8u);
    EXPECT_EQ(events->count(), 0u);
    EXPECT_EQ(events->dropped(), 0u);
    EXPECT_TRUE(events->is_sorted());
    EXPECT_EQ(events->origin(), 0u);
    // The 64 frames passed in do not bound the buffer: a fresh event buffer accepts frames up to
    // the largest 32-bit value until it is sliced into a window.
    EXPECT_EQ(events->frames(), UINT32_MAX);
    // Capacity 8 with 2 lanes gives 16 values. Offsets and permutation have one entry per event,
    // so 8 each.
    EXPECT_TRUE(all_zero(events->values().data(), 16 * sizeof(std::int32_t)));
    EXPECT_TRUE(all_zero(events->envelope().offsets, 8 * sizeof(std::uint32_t)));
    EXPECT_TRUE(all_zero(events->envelope().permutation, 8 * sizeof(std::uint32_t)));

    // One field has width 1 and the others have none. Both count as a single lane, so the payload
    // still reports all_single_lane.
    DataMut notes = tarnel::run::alloc_event_payload(arena,
                                                     PortType::structured({{PrimitiveType::i32, std::nullopt},
                                                                           {PrimitiveType::i64, std::nullopt},
                                                                           {PrimitiveType::f32, std::nullopt},
                                                                           {PrimitiveType::f32, 1}}),
                                                     64, 4);
    const StructuredEventMut* structured = notes.structured_events();
    ASSERT_NE(structured, nullptr);
    EXPECT_EQ(structured->arity(), 4u);
    EXPECT_EQ(structured->field_type(1), DataType::primitive(PrimitiveType::i64));
    EXPECT_TRUE(structured->payload().all_single_lane);
    EXPECT_TRUE(structured->is_sorted());
    EXPECT_EQ(structured->frames(), UINT32_MAX);
    for (const FieldRecord& field : structured->payload().fields)
        EXPECT_TRUE(
            all_zero(field.values.data(), 4 * tarnel::data_type::element_size(field.values.element_type())));
    // The views do not mirror the fields yet. Each starts with element type unit and one lane,
    // even the one beside the i64 field.
    for (const FieldView& view : structured->payload().views)
    {
        EXPECT_EQ(view.values.element_type(), PrimitiveType::unit);
        EXPECT_EQ(view.lanes, 1u);
    }
}

TEST(AllocStructuredEvent, GivesEachFieldItsLanes)
{
    Arena arena(1 << 16);
    // A primitive and a vector side by side: a single field with 2 lanes is enough to clear
    // all_single_lane.
    const DataType fields[] = {DataType::primitive(PrimitiveType::f32),
                               DataType::vector(PrimitiveType::f32, 2)};
    DataMut buffer = tarnel::run::alloc_structured_event(arena, 5, fields);
    const StructuredEventMut& events = *buffer.structured_events();
    EXPECT_EQ(events.field_lanes(0), 1u);
    EXPECT_EQ(events.field_lanes(1), 2u);
    // Values are counted per field as capacity times lanes: 5 * 2 = 10. The scratch below has 5
    // entries, which matches the capacity and not the lanes.
    EXPECT_EQ(events.payload().fields[1].values.size(), 10u);
    EXPECT_FALSE(events.payload().all_single_lane);
    EXPECT_EQ(events.payload().scratch.size(), 5u);
}

TEST(AllocAtomEvents, CapacityZeroDropsEveryAppendInItsWindow)
{
    Arena arena(1 << 16);
    DataMut buffer =
        tarnel::run::alloc_atom_events(arena, DataShape::event({false, 1, 0}), PrimitiveType::f32);
    // The window shares its counters with the buffer it was cut from: events are pushed through
    // the window and counted below through the buffer.
    DataMut window = buffer.slice_frames(0, 4);
    // Frames 0 to 3 lie in the window, find no room and count as dropped. An event outside the
    // window is ignored without being counted, so the total is 4 and not 6.
    for (std::size_t f = 0; f < 6; ++f)
        window.events()->push(f, 1.0f);
    EXPECT_EQ(buffer.events()->count(), 0u);
    EXPECT_EQ(buffer.events()->dropped(), 4u); // frames 4 and 5 lie outside the window
    EXPECT_EQ(buffer.into_ref().events()->count(), 0u);
}

TEST(AllocAtomEvents, SteadyBlocksTakeNothingFromTheHeap)
{
    Arena arena(1 << 16);
    const DataType fields[] = {DataType::primitive(PrimitiveType::i32),
                               DataType::vector(PrimitiveType::f64, 3)};
    auto block = [&]
    {
        tarnel::run::alloc_atom_events(arena, DataShape::stream(StreamDataShape::interleaved(2, 512)),
                                       PrimitiveType::f32);
        tarnel::run::alloc_atom_events(arena, DataShape::event({false, 2, 64}), PrimitiveType::i64);
        tarnel::run::alloc_structured_event(arena, 32, fields);
        // Needed for the rounds to fit. The stream buffer alone takes 2 * 512 * 4 = 4096 bytes, so
        // 16 rounds of it would already fill the 64 KiB.
        arena.reset();
    };
    // One round before the ban starts, so that anything set up on first use does not count against
    // the steady state.
    block();
    // Forbids heap allocation until the end of the test, so the rounds below have to live off the
    // arena alone.
    vessik_testing::ScopedForbidAllocation forbid;
    for (int i = 0; i < 100; ++i)
        block();
}

struct StopCase
{
    const char* name;
    void (*stop)();
    const char* message;
};

// The stops are lambdas without captures, to fit a plain function pointer, so they reach their
// arena through this function. It is built on first use and holds 4096 bytes.
Arena& death_arena()
{
    static Arena arena(1 << 12);
    return arena;
}

const StopCase stop_cases[] = {
    {"EventPortOfZeroLanes",
     []
     {
         // A width of 0 is not the same as no width: a port without one has a single lane, while
         // an explicit 0 leaves nothing to store and stops.
         tarnel::run::alloc_event_payload(death_arena(),
                                          PortType(AtomType{PrimitiveType::f32, 0, Timing::event}), 1, 4);
     },
     "an event payload needs at least one lane"},
    {"StructuredFieldOfZeroLanes",
     [] {
         tarnel::run::alloc_event_payload(death_arena(), PortType::structured({{PrimitiveType::f32, 0}}), 1,
                                          4);
     },
     "an event payload needs at least one lane"},
    {"VectorFieldOfZeroLanes",
     []
     {
         // Reaches the same stop without a port type, through the field list passed directly to
         // the structured allocation.
         const DataType fields[] = {DataType::vector(PrimitiveType::i32, 0)};
         tarnel::run::alloc_structured_event(death_arena(), 4, fields);
     },
     "an event payload needs at least one lane"},
    {"StructuredShapeToAtomAllocation",
     [] {
         // The leading true marks the shape as structured. This function makes buffers for a
         // single element type, so it refuses such a shape.
         tarnel::run::alloc_atom_events(death_arena(), DataShape::event({true, 2, 4}), PrimitiveType::f32);
     },
     "structured events are allocated via alloc_structured_event"},
    {"NoFields", [] { tarnel::run::alloc_structured_event(death_arena(), 4, {}); },
     "a structured event needs at least one field"},
    {"NoFieldsInPort",
     [] { tarnel::run::alloc_event_payload(death_arena(), PortType::structured({}), 1, 4); },
     "a structured event needs at least one field"},
    {"StreamSpanOverflow",
     []
     {
         // On a 64-bit machine the stride is 2^63, and the third channel starts two strides in, at
         // 2^64. An unchecked product would wrap to 0 and make the span look tiny.
         tarnel::run::alloc_atom_events(death_arena(), DataShape::stream({SIZE_MAX / 2 + 1, 2, 1, 3}),
                                        PrimitiveType::f32);
     },
     "shape spans more than usize::MAX elements"},
    {"EventShapeOverflow",
     []
     {
         tarnel::run::alloc_atom_events(death_arena(), DataShape::event({false, 4, SIZE_MAX / 2}),
                                        PrimitiveType::f32);
     },
     "event shape holds more than usize::MAX elements"},
    {"FieldOverflow",
     []
     {
         // Three lanes times half of the largest size exceeds the size type. The capacity alone
         // would still fit, so it is the product that has to be checked.
         const DataType fields[] = {DataType::vector(PrimitiveType::f32, 3)};
         tarnel::run::alloc_structured_event(death_arena(), SIZE_MAX / 2, fields);
     },
     "structured event field holds more than usize::MAX elements"},
    {"ByteSizeBeyondMachineWord",
     []
     {
         // The element count fits, so the shape check passes. At 8 bytes per f64 the size in bytes
         // is about twice the largest size, which ends in the arena's message instead of a shape
         // message.
         tarnel::run::alloc_atom_events(death_arena(), DataShape::stream({1, SIZE_MAX / 4, 1, 1}),
                                        PrimitiveType::f64);
     },
     "out of memory"},
};

TEST(AllocationDeathTest, StopsWithExactMessage)
{
    for (const StopCase& c : stop_cases)
    {
        SCOPED_TRACE(c.name);
        // Each stop happens in a child process and the assertion does not end the test, so the
        // loop goes through the whole table even after a failure.
        EXPECT_DEATH(c.stop(), vessik_testing::stop_pattern(c.message));
    }
}

} // namespace run_allocator_test
