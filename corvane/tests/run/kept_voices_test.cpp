// Kept voices across two compiled builds: which clips' voices move on to the new program and under which
// pipeline, as edits change the state shape of a clip's pipeline tree or its root's inputs.

#include "corvane/src/run/kept_voices.h"

#include "corvane/tests/run/live_build_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane::run
{
namespace run_kept_voices_test
{

using testing::ClipShape;
using testing::named_clip;
using testing::TestClip;
using testing::TestCompiler;
using P = tarnel::data_type::PrimitiveType;

// Compiles small clips into an old and a new build and reads the table that KeptVoices::compute
// makes from the pair. The table is indexed by the old build's pipeline, and an entry whose keep
// is 1 names the pipeline that takes the voices over in the new build. The helpers latches and
// calling describe the clips, and kept_as reads one entry back as an optional, so ended voices and
// missing entries compare alike.
const ClipId lead = named_clip("lead");
const ClipId bass = named_clip("bass");
const ClipId drums = named_clip("drums");

// The new pipeline of the old one's voices; none when they end.
std::optional<std::uint64_t> kept_as(const std::vector<KeptVoice>& table, PipelineIndex old_pipeline)
{
    // The table may be shorter than the old build's pipeline list, so the bound is tested before
    // the entry is read; an index past the end means the voices end.
    if (old_pipeline.value >= table.size() || table[old_pipeline.value].keep != 1)
        return std::nullopt;
    return table[old_pipeline.value].pipeline;
}

ClipShape latches(std::vector<P> elements)
{
    ClipShape shape;
    shape.latches = std::move(elements);
    return shape;
}

// The caller has a latch of its own by default, so a case can change a callee's state while the
// caller's own slots stay the same.
ClipShape calling(std::vector<ClipId> callees, std::vector<P> elements = {P::f32})
{
    ClipShape shape = latches(std::move(elements));
    shape.calls = std::move(callees);
    return shape;
}

TEST(KeptVoices, EditsKeepOrEndTheEditedClipsVoices)
{
    struct Case
    {
        std::string name;
        std::vector<TestClip> before;
        std::vector<TestClip> after;
        bool kept;
    };
    // Has the same latch as the plain shape, so the extra voice param is the only difference that
    // can end the voices.
    ClipShape with_param = latches({P::f32});
    with_param.voice_params = {{P::f32}};
    const std::vector<Case> cases{
        {"Unchanged", {{lead, latches({P::f32})}}, {{lead, latches({P::f32})}}, true},
        {"SlotGained", {{lead, latches({P::f32})}}, {{lead, latches({P::f32, P::f32})}}, false},
        {"SlotLost", {{lead, latches({P::f32, P::i32})}}, {{lead, latches({P::f32})}}, false},
        {"SignatureChanged", {{lead, latches({P::f32})}}, {{lead, latches({P::i32})}}, false},
        {"CalleeUnchanged",
         {{lead, calling({bass})}, {bass, latches({P::f32})}},
         {{lead, calling({bass})}, {bass, latches({P::f32})}},
         true},
        {"CalleeStateChanged",
         {{lead, calling({bass})}, {bass, latches({P::f32})}},
         {{lead, calling({bass})}, {bass, latches({P::f64})}},
         false},
        {"CalleeGainedASlotDeeperDown",
         {{lead, calling({bass})}, {bass, calling({drums})}, {drums, latches({P::f32})}},
         {{lead, calling({bass})}, {bass, calling({drums})}, {drums, latches({P::f32, P::f32})}},
         false},
        {"OneMoreVoiceParam", {{lead, latches({P::f32})}}, {{lead, with_param}}, false},
        {"RemovedClip",
         {{lead, latches({P::f32})}, {bass, latches({P::f32})}},
         {{bass, latches({P::f32})}},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new compiler for each case keeps one case from affecting the next, while both builds
        // of a case share it.
        TestCompiler compiler;
        LiveBuild before = compiler.compile(c.before, 1);
        LiveBuild after = compiler.compile(c.after, 2);
        ASSERT_TRUE(before.program && after.program);
        std::vector<KeptVoice> table = KeptVoices::compute(&before, after);
        std::optional<std::uint64_t> expected;
        // The new index is looked up only for a case that keeps its voices. In RemovedClip the new
        // build has no lead, so there would be no pipeline to dereference.
        if (c.kept)
            expected = after.clip_pipeline(lead)->value;
        EXPECT_EQ(kept_as(table, *before.clip_pipeline(lead)), expected);
    }
}

TEST(KeptVoices, KeepsAnUnchangedClipUnderItsNewIndex)
{
    // A compiler of its own for the new build numbers the pipelines afresh, so "bass" moves.
    LiveBuild before = TestCompiler().compile({{lead, latches({P::f32})}, {bass, latches({P::i32})}}, 1);
    LiveBuild after = TestCompiler().compile({{bass, latches({P::i32})}}, 2);
    const PipelineIndex old_bass = *before.clip_pipeline(bass);
    const PipelineIndex new_bass = *after.clip_pipeline(bass);
    // If both indices were equal, a table that merely repeated the old index would pass the check
    // below.
    ASSERT_NE(old_bass.value, new_bass.value);

    std::vector<KeptVoice> table = KeptVoices::compute(&before, after);
    EXPECT_EQ(kept_as(table, old_bass), new_bass.value);
    EXPECT_EQ(kept_as(table, *before.clip_pipeline(lead)), std::nullopt);
}

TEST(KeptVoices, TableReachesTheLargestOldRootOfAPair)
{
    TestCompiler compiler;
    LiveBuild before = compiler.compile({{lead, latches({P::f32})}, {bass, latches({P::f32})}}, 1);
    const PipelineIndex old_lead = *before.clip_pipeline(lead);
    const PipelineIndex old_bass = *before.clip_pipeline(bass);
    // Only the lower of the two old roots stays in the build.
    const ClipId kept = old_lead.value < old_bass.value ? lead : bass;
    LiveBuild after = compiler.compile({{kept, latches({P::f32})}}, 2);

    std::vector<KeptVoice> table = KeptVoices::compute(&before, after);
    // The table ends at the last old root that has a partner in the new build. If the old roots
    // were 0 and 1, only 0 would stay, giving one entry; the removed root at 1 then lies past the
    // end, which kept_as reads as ended.
    EXPECT_EQ(table.size(), std::min(old_lead.value, old_bass.value) + 1);
    EXPECT_EQ(table.back().keep, 1u);
}

TEST(KeptVoices, CallCycleEndsTheWalk)
{
    LiveBuild before = testing::call_cycle_build(lead, bass, P::f32);
    // With the same element type on both sides, comparing callees must come to an end despite the
    // cycle and keep both pipelines.
    std::vector<KeptVoice> same = KeptVoices::compute(&before, testing::call_cycle_build(lead, bass, P::f32));
    EXPECT_EQ(kept_as(same, PipelineIndex{0}), 0u);
    EXPECT_EQ(kept_as(same, PipelineIndex{1}), 1u);
    std::vector<KeptVoice> changed =
        KeptVoices::compute(&before, testing::call_cycle_build(lead, bass, P::f64));
    // The changed element type ends the voices of both pipelines in the cycle.
    EXPECT_EQ(kept_as(changed, PipelineIndex{0}), std::nullopt);
    EXPECT_EQ(kept_as(changed, PipelineIndex{1}), std::nullopt);
}

TEST(KeptVoices, NoPreviousBuildKeepsNothing)
{
    LiveBuild next = TestCompiler().compile({{lead, latches({P::f32})}}, 1);
    // A null previous build is valid input and gives an empty table, in which every old index is
    // out of range.
    EXPECT_TRUE(KeptVoices::compute(nullptr, next).empty());
}

} // namespace run_kept_voices_test
} // namespace corvane::run
