// The timing table's look-ups: a root's record, a record's tempo in one use, and the root context of a clip.

#include "corvane/src/build/timing/clip_timings.h"
#include "corvane/src/build/timing/root_context.h"

#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace build_timing_clip_timings_test
{

using namespace corvane::build::timing;
using namespace corvane::document;
using corvane_test::id_with;

const ClipId timed = id_with<ClipId>(1, 1);
const ClipId untimed = id_with<ClipId>(2, 2);

// One zero-width range serves as head, tail start and tail end, so records made from different
// seconds compare unequal and a test can tell which one it got back.
ClipTiming record_of(double head_seconds)
{
    const TimeRange head{Domain{Domain::Seconds{}}, head_seconds, head_seconds};
    return ClipTiming{Extent{head, head, head}, std::monostate{}, {}};
}

TEST(ClipTimings, GetAnswersTheRecordOfATimedRootOnly)
{
    ClipTimings timings;
    EXPECT_EQ(timings.get(timed), nullptr);
    // Records alone time nothing: until `roots` names the clip, the look-up still answers null.
    timings.records = {record_of(1.0), record_of(2.0)};
    EXPECT_EQ(timings.get(timed), nullptr);
    // Index 1 is the second record, so the check against record_of(2.0) would fail if the look-up
    // took the first one.
    timings.roots.emplace(timed, 1);
    ASSERT_NE(timings.get(timed), nullptr);
    EXPECT_EQ(*timings.get(timed), record_of(2.0));
    EXPECT_EQ(timings.get(untimed), nullptr);
}

TEST(InstanceTiming, TempoOfKeepsTheBoundsAndTakesTheFirstPairsCallerKey)
{
    const ValueKey local{ValueKey::Constant{7.0}};
    const ValueKey first{ValueKey::RootTempo{timed}};
    const ValueKey second{ValueKey::RootTempo{untimed}};
    const ValueKey unrelated{ValueKey::Constant{8.0}};
    // A pair holds the record's own key, then the caller's. Looking for `local` passes over the
    // pair of `unrelated` and takes `first`; the later pair, which would give `second`, loses.
    const InstanceTiming use{{{unrelated, second}, {local, first}, {local, second}}, record_of(0.0).own, 0};
    const Tempo translated = use.tempo_of(Tempo{local, 90.0, 140.0});
    EXPECT_EQ(translated, (Tempo{first, 90.0, 140.0}));
}

TEST(RootInputContext, InputsAtTheirDefaultsAndTheDocumentTempo)
{
    const ClipInputId flag_on = id_with<ClipInputId>(1, 1);
    const ClipInputId flag_off = id_with<ClipInputId>(1, 2);
    const ClipInputId whole = id_with<ClipInputId>(1, 3);
    const ClipInputId decimal = id_with<ClipInputId>(1, 4);
    const Document document = corvane_test::DocumentFixture()
                                  .clip(timed, corvane_test::stack_core())
                                  .input(timed, flag_on, corvane_test::bool_input(true))
                                  .input(timed, flag_off, corvane_test::bool_input(false))
                                  .input(timed, whole, corvane_test::integer_input(-4, -10, 10))
                                  .input(timed, decimal, corvane_test::decimal_input(0.25f, 0.0f, 1.0f))
                                  .document();
    // A tempo the document holds out of range stays as held.
    const InputContext context = root_input_context(timed, document.clips.at(timed), 1500.0f);
    // A bool default becomes a flag of reach always or never. A number becomes a range of zero
    // width, -4 giving -4.0 to -4.0, under a key that names the clip and the input; the tempo does
    // the same under the clip's root tempo key. 0.25 is exact in both float and double, so plain
    // equality holds.
    const InputContext expected{
        {{flag_on, {ResolvedValue::Flag{Reach::always}}},
         {flag_off, {ResolvedValue::Flag{Reach::never}}},
         {whole, {ResolvedValue::Number{{{ValueKey::RootInput{timed, whole}}, -4.0, -4.0}}}},
         {decimal, {ResolvedValue::Number{{{ValueKey::RootInput{timed, decimal}}, 0.25, 0.25}}}}},
        {ResolvedValue::Number{{{ValueKey::RootTempo{timed}}, 1500.0, 1500.0}}}};
    EXPECT_EQ(context, expected);
}

} // namespace build_timing_clip_timings_test
