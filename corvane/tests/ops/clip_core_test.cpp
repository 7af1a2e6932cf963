// The clip cores' shared ports: found in place for views laid out as the run machine lays them out, and then
// the same ports the checked way finds.

#include "corvane/src/ops/clip_core.h"
#include "corvane/tests/ops/harness.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace ops_clip_core_test
{

using namespace corvane_test;
namespace io = tarnel::run::io;
using corvane::ops::ClipCorePorts;

// A body distance of one of several forms, a tail distance stream and an active flag over views of 8 frames.
struct Views
{
    // Sixteen values cover 8 stereo frames, and also the backing of 9 that one case puts behind an
    // 8-frame mono shape.
    std::vector<float> body_values{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::vector<float> tail_values = std::vector<float>(16, 0.0f);
    // An array rather than a vector, because std::vector<bool> packs its bits and cannot be viewed
    // as a span of bool.
    std::array<bool, 1> active{false};
    std::array<float, 1> one_tail{0.0f};

    // The backing length is passed apart from the shape, so a case can make the two disagree: 9
    // values behind 8 frames, or 1 value broadcast to all of them.
    DataRef body(io::StreamDataShape shape, std::size_t backing)
    {
        return DataRef::stream(io::ElementSlice::of(std::span<const float>(body_values).first(backing)),
                               shape);
    }
    DataRef uniform_body()
    {
        return DataRef::uniform(io::ElementSlice::of(std::span<const float>(body_values).first(1)));
    }
    // With at most 2 channels, the 8 * channels values asked for stay inside the 16 stored; a
    // larger count would break the precondition of first().
    DataMut tail(std::uint16_t channels)
    {
        return DataMut::stream(io::ElementSliceMut::of(std::span<float>(tail_values).first(8 * channels)),
                               io::StreamDataShape::interleaved(channels, 8));
    }
    DataMut uniform_tail() { return DataMut::uniform(io::ElementSliceMut::of(std::span<float>(one_tail))); }
    DataMut flag() { return DataMut::uniform(io::ElementSliceMut::of(std::span<bool>(active))); }
};

// Runs three lookups over the same context. The plain one must accept exactly the cases marked for
// it, and the split one must agree with the checked one in every case, whether or not the plain
// one accepted.
TEST(ClipCorePorts, PlainPortsAreTheCheckedOnes)
{
    Views v;
    DataMut unused = v.flag();
    struct Case
    {
        std::string name;
        DataRef body;
        DataMut tail;
        std::size_t start, end;
        bool plain; // found in place
    };
    // The first three cases have a block that spans the whole views, a backing that fits its shape
    // and a stream tail. Each later case departs from that: frames 2 to 6 of 8, a ninth value, one
    // value broadcast, or a uniform tail. The checked lookup must still accept them all.
    const Case cases[] = {
        {"uniform body", v.uniform_body(), v.tail(1), 0, 8, true},
        {"stream body", v.body(io::StreamDataShape::interleaved(1, 8), 8), v.tail(1), 0, 8, true},
        {"stereo body, stereo tail", v.body(io::StreamDataShape::interleaved(2, 8), 16), v.tail(2), 0, 8,
         true},
        {"block cut from the views", v.body(io::StreamDataShape::interleaved(1, 8), 8), v.tail(1), 2, 6,
         false},
        {"uniform body, block cut", v.uniform_body(), v.tail(1), 2, 6, false},
        {"body backing longer than its shape", v.body(io::StreamDataShape::interleaved(1, 8), 9), v.tail(1),
         0, 8, false},
        {"broadcast body", v.body(io::StreamDataShape{1, 8, 0, 1}, 1), v.tail(1), 0, 8, false},
        {"uniform tail", v.uniform_body(), v.uniform_tail(), 0, 8, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<DataRef> inputs{c.body};
        std::vector<DataMut> outputs{c.tail, v.flag(), unused, unused};
        tarnel::run::ProcessorCtx ctx{inputs, c.start, c.end, outputs, c.start, c.end};
        ClipCorePorts plain;
        ASSERT_EQ(corvane::ops::plain_clip_core(ctx, 1, plain), c.plain);
        const ClipCorePorts checked = corvane::ops::checked_clip_core(ctx, 1);
        auto expect_checked = [&](const ClipCorePorts& found)
        {
            // Addresses are compared, not contents, so a copy holding equal values would fail.
            // With the same start, frame count and stride, both views read the same memory.
            EXPECT_EQ(found.body.values.data(), checked.body.values.data());
            EXPECT_EQ(found.body.values.frames(), checked.body.values.frames());
            EXPECT_EQ(found.body.values.stride(), checked.body.values.stride());
            EXPECT_EQ(found.body.uniform, checked.body.uniform);
            EXPECT_EQ(found.tail.data(), checked.tail.data());
            EXPECT_EQ(found.tail.size(), checked.tail.size());
            EXPECT_EQ(found.active, checked.active);
        };
        // After a refusal the contents of plain are not examined; only its return value counts.
        if (c.plain)
            expect_checked(plain);
        expect_checked(corvane::ops::split_clip_core(ctx, 1));
    }
}

// Views the checked way would stop on are never taken in place.
TEST(ClipCorePorts, DeclinesWhatTheCheckedWayStopsOn)
{
    Views v;
    std::vector<std::int32_t> ints(8);
    std::array<bool, 2> two_flags{};
    // A body that the first test accepts, so each case below is refused for the one thing it
    // names.
    DataRef body = v.uniform_body();
    DataRef i32_body = DataRef::stream(io::ElementSlice::of(std::span<const std::int32_t>(ints)),
                                       io::StreamDataShape::interleaved(1, 8));
    DataMut flags = DataMut::uniform(io::ElementSliceMut::of(std::span<bool>(two_flags)));
    struct Case
    {
        std::string name;
        std::vector<DataRef> inputs;
        std::vector<DataMut> outputs;
        std::size_t inputs_wanted;
        // The output range stays 0 to 8, so an input end of 7 sets 7 frames against 8.
        std::size_t input_end;
    };
    const Case cases[] = {
        {"too few inputs", {body}, {v.tail(1), v.flag(), v.flag(), v.flag()}, 3, 8},
        {"too few outputs", {body}, {v.tail(1), v.flag(), v.flag()}, 1, 8},
        {"an i32 body", {i32_body}, {v.tail(1), v.flag(), v.flag(), v.flag()}, 1, 8},
        {"two active flags", {body}, {v.tail(1), flags, v.flag(), v.flag()}, 1, 8},
        {"active flag in the tail's place", {body}, {v.flag(), v.flag(), v.flag(), v.flag()}, 1, 8},
        {"ranges of different lengths", {body}, {v.tail(1), v.flag(), v.flag(), v.flag()}, 1, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<DataMut> outputs = c.outputs;
        tarnel::run::ProcessorCtx ctx{c.inputs, 0, c.input_end, outputs, 0, 8};
        ClipCorePorts ports;
        // Only the plain lookup runs here, because the checked one would stop the test on these
        // views.
        EXPECT_FALSE(corvane::ops::plain_clip_core(ctx, c.inputs_wanted, ports));
    }
}

} // namespace ops_clip_core_test
