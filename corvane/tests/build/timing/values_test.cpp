// Timing values: which keys are one quantity, which ranges are tempo-free, and two ranges brought to one
// domain.

#include "corvane/src/build/timing/values.h"

#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace build_timing_values_test
{

using namespace corvane::build::timing;
using corvane::document::ClipId;
using corvane::document::ClipInputId;
using corvane::document::CoreInputId;
using corvane::document::InputPath;
using corvane_test::id_with;

// Builds keys, tempi and time ranges with small helpers and checks three things: when two
// ValueKeys are equal and hash alike, when a TimeRange is tempo-free, and what TimeRange::align
// returns. Most checks are table driven: a row holds its inputs and the expected answer, and a
// loop runs the rows under a trace naming the row. The serial test has no expected values of its
// own; it compares the with-serial functions with the plain ones applied to rewritten keys. The
// range tests use seconds() and beats(), where a beats range carries the tempo needed to turn it
// into seconds.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The two clips differ in id, so a key that holds one must never equal the same key holding the
// other.
const ClipId clip = id_with<ClipId>(1, 1);
const ClipId other_clip = id_with<ClipId>(2, 2);
const InputPath bpm{InputPath::CoreInput{CoreInputId::checked("bpm")}};
const InputPath count{InputPath::CoreInput{CoreInputId::checked("count")}};

ValueKey constant(double value)
{
    return {ValueKey::Constant{value}};
}
ValueKey varying(InputPath path, ClipId holder, std::uint32_t serial)
{
    return {ValueKey::Varying{path, holder, serial}};
}

TEST(ValueKey, EqualWhenTheSameVariantWithEqualFields)
{
    struct Case
    {
        const char* name;
        ValueKey a;
        ValueKey b;
        bool equal;
    };
    const ClipInputId input = id_with<ClipInputId>(3, 3);
    // Apart from the two zeros, the unequal rows with one variant on both sides differ in a single
    // field, so a field left out of the comparison fails the row that varies it.
    const std::vector<Case> cases = {
        {"equal constants", constant(1.5), constant(1.5), true},
        {"0.0 and -0.0 differ by their bits", constant(0.0), constant(-0.0), false},
        {"one NaN pattern equals itself", constant(nan), constant(nan), true},
        {"root inputs of one clip and input",
         {ValueKey::RootInput{clip, input}},
         {ValueKey::RootInput{clip, input}},
         true},
        {"root inputs of two clips",
         {ValueKey::RootInput{clip, input}},
         {ValueKey::RootInput{other_clip, input}},
         false},
        {"root tempi", {ValueKey::RootTempo{clip}}, {ValueKey::RootTempo{clip}}, true},
        {"a root tempo is no root input",
         {ValueKey::RootTempo{clip}},
         {ValueKey::RootInput{clip, input}},
         false},
        {"varying keys of one draw", varying(bpm, clip, 4), varying(bpm, clip, 4), true},
        {"varying keys of two draws", varying(bpm, clip, 4), varying(bpm, clip, 5), false},
        {"varying keys of two paths", varying(bpm, clip, 4), varying(count, clip, 4), false},
        {"varying keys of two clips", varying(bpm, clip, 4), varying(bpm, other_clip, 4), false},
        {"a constant is not varying", constant(0.0), varying(bpm, clip, 0), false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(ValueKey::eq(test.a, test.b), test.equal);
        // The swapped call checks symmetry, so the table needs each pair in one order only.
        EXPECT_EQ(ValueKey::eq(test.b, test.a), test.equal);
    }
}

// Equality and hash with a serial given alongside must agree with first writing that serial into
// the key. The plain functions serve as the reference, so a new ValueKey variant needs an entry in
// the list here to be covered.
TEST(ValueKey, ASerialGivenBesideAKeyReadsAsTheKeyWithThatSerial)
{
    // Only a Varying key has a serial to stand in for; every other key reads as itself.
    const std::vector<ValueKey> keys = {
        constant(1.5),
        {ValueKey::RootInput{clip, id_with<ClipInputId>(3, 3)}},
        {ValueKey::RootTempo{clip}},
        varying(bpm, clip, 4),
        varying(bpm, clip, 9),
        varying(count, clip, 4),
        varying(bpm, other_clip, 4),
    };
    // The key comes in by value, so writing the serial changes a copy and the shared list stays as
    // it was for the later rounds.
    auto as_if = [](ValueKey key, std::uint32_t serial)
    {
        // get_if gives null for the other variants, which therefore come back unchanged.
        if (auto* held = std::get_if<ValueKey::Varying>(&key.value))
            held->serial = serial;
        return key;
    };
    // Serials 4 and 9 are also the ones stored in the list, so the rounds cover a given serial
    // that matches the stored one and one that replaces it. Seven keys with two serials on each
    // side make 196 comparisons.
    for (const std::uint32_t a_serial : {4u, 9u})
        for (std::size_t a = 0; a < keys.size(); ++a)
        {
            // Equal keys must hash alike. If this hash strayed from that of the rewritten key, a
            // hashed look-up by key and serial could miss an entry that compares equal.
            EXPECT_EQ(ValueKeyHash::with_serial(keys[a], a_serial), ValueKeyHash{}(as_if(keys[a], a_serial)));
            for (const std::uint32_t b_serial : {4u, 9u})
                for (std::size_t b = 0; b < keys.size(); ++b)
                {
                    SCOPED_TRACE(std::to_string(a) + " as " + std::to_string(a_serial) + ", " +
                                 std::to_string(b) + " as " + std::to_string(b_serial));
                    // For example, the bpm keys stored with serials 4 and 9 are unequal as they
                    // stand, but equal when both are read as 4. The second one read as 9 against
                    // the first read as 4 is unequal again.
                    EXPECT_EQ(ValueKey::eq_with_serials(keys[a], a_serial, keys[b], b_serial),
                              ValueKey::eq(as_if(keys[a], a_serial), as_if(keys[b], b_serial)));
                }
        }
}

// The default key is the root tempo of one clip, so two tempi built without a key share it and can
// differ only in their bounds.
Tempo tempo(double min_bpm, double max_bpm, ValueKey key = {ValueKey::RootTempo{clip}})
{
    return {key, min_bpm, max_bpm};
}
TimeRange seconds(double min, double max)
{
    return {Domain{Domain::Seconds{}}, min, max};
}
TimeRange beats(double min, double max, Tempo of)
{
    return {Domain{Domain::Beats{of}}, min, max};
}

// Zero and positive infinity stay the same when scaled by any positive finite tempo, so such a
// range means the same in beats and seconds. Both bounds must qualify: 0 to 1 fails through its
// maximum alone. Negative infinity and NaN do not count as unbounded.
TEST(TimeRange, TempoFreeWhenEachBoundIsZeroOrUnbounded)
{
    EXPECT_TRUE(seconds(0.0, inf).tempo_free());
    EXPECT_TRUE(seconds(-0.0, inf).tempo_free());
    EXPECT_TRUE(seconds(0.0, 0.0).tempo_free());
    EXPECT_TRUE(seconds(inf, inf).tempo_free());
    EXPECT_FALSE(seconds(0.0, -inf).tempo_free());
    EXPECT_FALSE(seconds(0.0, nan).tempo_free());
    EXPECT_FALSE(seconds(0.0, 1.0).tempo_free());
}

// Ranges already in one domain stay as they are, and a tempo-free range takes the domain of the
// other. Otherwise beats become seconds as beats * 60 / bpm, with the highest bpm for the minimum
// and the lowest for the maximum, giving the widest span. One beat at 60 to 240 bpm runs from 60 /
// 240 = 0.25 to 60 / 60 = 1 second.
TEST(TimeRange, AlignBringsTwoRangesToOneDomain)
{
    struct Case
    {
        const char* name;
        TimeRange a;
        TimeRange b;
        TimeRange aligned_a;
        TimeRange aligned_b;
    };
    const Tempo t120 = tempo(120.0, 120.0);
    const Tempo t60_240 = tempo(60.0, 240.0, constant(2.0));
    // This has the default key, as t120 does, and only the maximum differs. Beats 1 to 2 then
    // become 60 / 130 to 2 * 60 / 120 = 1 second, which shows that a matching key alone does not
    // make one tempo.
    const Tempo t120_other_max = tempo(120.0, 130.0);
    const std::vector<Case> cases = {
        {"two second ranges stay, tempo-free too", seconds(0.0, inf), seconds(0.0, 0.0), seconds(0.0, inf),
         seconds(0.0, 0.0)},
        {"beats of one tempo stay", beats(1.0, 2.0, t120), beats(3.0, 4.0, t120), beats(1.0, 2.0, t120),
         beats(3.0, 4.0, t120)},
        {"a tempo-free side takes the other's domain", seconds(0.0, inf), beats(1.0, 2.0, t120),
         beats(0.0, inf, t120), beats(1.0, 2.0, t120)},
        {"-0.0 counts as 0", beats(1.0, 2.0, t120), seconds(-0.0, inf), beats(1.0, 2.0, t120),
         beats(-0.0, inf, t120)},
        {"-inf is not tempo-free", beats(2.0, 4.0, t120), seconds(0.0, -inf), seconds(1.0, 2.0),
         seconds(0.0, -inf)},
        {"NaN is not tempo-free", seconds(0.0, nan), beats(2.0, 4.0, t120), seconds(0.0, nan),
         seconds(1.0, 2.0)},
        {"beats of two tempi become seconds, fastest for the minimum, slowest for the maximum",
         beats(2.0, 4.0, t120), beats(1.0, 1.0, t60_240), seconds(1.0, 2.0), seconds(0.25, 1.0)},
        {"equal keys but another max are two tempi", beats(2.0, 4.0, t120), beats(1.0, 2.0, t120_other_max),
         seconds(1.0, 2.0), seconds(60.0 / 130.0, 1.0)},
        {"a tempo-free beats range takes the seconds domain", beats(0.0, inf, t120), seconds(1.0, 2.0),
         seconds(0.0, inf), seconds(1.0, 2.0)},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // The results come back in argument order, and the tempo-free side is a in some rows and b
        // in others, so both positions are covered.
        const auto [a, b] = TimeRange::align(test.a, test.b);
        EXPECT_EQ(a.domain, test.aligned_a.domain);
        EXPECT_EQ(b.domain, test.aligned_b.domain);
        for (const auto& [got, want] : {std::pair{a, test.aligned_a}, std::pair{b, test.aligned_b}})
        {
            // NaN is unequal to itself, so the comparison below would fail on a correct NaN. Only
            // maxima are NaN in the table, so the minimum needs no such branch.
            if (std::isnan(want.max))
                EXPECT_TRUE(std::isnan(got.max));
            else
                EXPECT_DOUBLE_EQ(got.max, want.max);
            EXPECT_DOUBLE_EQ(got.min, want.min);
            // EXPECT_DOUBLE_EQ takes 0.0 and -0.0 as equal, so the sign needs its own check: a
            // -0.0 minimum must keep its sign when the range changes domain.
            EXPECT_EQ(std::signbit(got.min), std::signbit(want.min));
        }
    }
}

} // namespace build_timing_values_test
