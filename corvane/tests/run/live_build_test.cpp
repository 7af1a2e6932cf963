// Live builds and build resolvers made from a build record and its compiled program, and the two-way map
// between clips and pipelines.

#include "corvane/src/run/live_build.h"

#include "corvane/src/build/build.h"
#include "corvane/tests/run/live_build_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace corvane::run
{
namespace run_live_build_test
{

using testing::named_clip;
using P = tarnel::data_type::PrimitiveType;

const ClipId lead = named_clip("lead");
const ClipId bass = named_clip("bass");
const ClipId gone = named_clip("gone");

// Checks lookups in both directions, then an insert that meets two existing pairs at once.
TEST(ClipPipelines, LooksUpBothWaysAndKeepsPairsOneToOne)
{
    ClipPipelines map;
    map.insert(lead, PipelineIndex{3});
    map.insert(bass, PipelineIndex{5});
    EXPECT_EQ(map.pipeline_of(lead), PipelineIndex{3});
    EXPECT_EQ(map.clip_of(PipelineIndex{5}), bass);
    EXPECT_EQ(map.pipeline_of(gone), std::nullopt);
    EXPECT_EQ(map.clip_of(PipelineIndex{4}), std::nullopt);

    // A pair holding either side replaces the pairs it meets.
    map.insert(lead, PipelineIndex{5});
    // Lead was paired with 3 and bass with 5, so pairing lead with 5 drops both old pairs and
    // leaves a single one. Bass and index 3 must then find nothing.
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.pipeline_of(lead), PipelineIndex{5});
    EXPECT_EQ(map.pipeline_of(bass), std::nullopt);
    EXPECT_EQ(map.clip_of(PipelineIndex{3}), std::nullopt);
}

// Values set on the build differ from those the test compiler gave, so each check shows which
// source a field was taken from.
TEST(LiveBuildFromBuild, CopiesTheBuildsTablesAndTheProgramsPipelines)
{
    testing::ClipShape shape;
    shape.latches = {P::f32};
    // The compiler is a temporary that dies with this statement; the module and program live on
    // through the build's shared pointers.
    LiveBuild compiled = testing::TestCompiler().compile({{lead, shape}, {bass, shape}}, 1);
    // Stops the test here when compiling failed, because the code below needs the program and its
    // pipelines.
    ASSERT_TRUE(compiled.program);

    build::Build build;
    build.clip_functions = compiled.clip_functions;
    // A clip whose function the program lacks has no pipeline.
    build.clip_functions.emplace(gone, tarnel::hir::FunctionId(12345));
    build.input_defaults = {{lead, {tarnel::data_type::Scalar::f32(0.5f)}}};
    build.heads = {{lead, build::HeadDuration{build::HeadDuration::Fixed{2.0}}}};
    build.left_out.emplace(gone, build::LeaveOutReason{build::LeaveOutReason::DependsOnLeftOut{{bass}}});
    corvane::build::CompiledClipRecord record;
    record.core.kind = 5;
    build.compiled_clips[lead] =
        std::make_shared<const corvane::build::CompiledClipRecord>(std::move(record));
    build.probes.emplace_back().kind = 3;
    build.tempo = 133.0f;

    // The id 17 differs from the 1 given to the compiler, and the tempo 133 from its 120, so
    // neither can have come from `compiled`.
    LiveBuild live = LiveBuild::from_build(build, compiled.module, compiled.program, {}, 17);
    EXPECT_EQ(live.clip_pipeline(lead), compiled.clip_pipeline(lead));
    EXPECT_EQ(live.clip_pipeline(bass), compiled.clip_pipeline(bass));
    // Two ways to have no pipeline: gone has a function id that the program lacks, while the next
    // clip has no function id at all.
    EXPECT_EQ(live.clip_pipeline(gone), std::nullopt);
    EXPECT_EQ(live.clip_pipeline(named_clip("unknown")), std::nullopt);
    EXPECT_EQ(live.voice_param_defaults, build.input_defaults);
    EXPECT_EQ(live.clip_timings, build.heads);
    // Only gone was entered in `left_out`, so it alone is expected here.
    EXPECT_EQ(live.clips_without_body, (std::unordered_set<ClipId>{gone}));
    EXPECT_EQ(live.program_id, 17u);
    EXPECT_EQ(live.tempo, 133.0f);

    // The braces set the first byte to 9 and leave the other fifteen zero.
    const InstanceId instance{base::Uuid(std::array<std::uint8_t, 16>{9})};
    InstanceClips instances = new_instance_clips();
    instances.emplace(instance, lead);
    BuildResolver resolver = BuildResolver::from_build(build, live, std::move(instances));
    EXPECT_EQ(resolver.probes, build.probes);
    EXPECT_EQ(resolver.program, live.program);
    // The build names three clip functions, but gone has no pipeline and so adds no pair.
    EXPECT_EQ(resolver.clip_pipelines.size(), 2u);
    EXPECT_EQ(resolver.clip_pipelines.pipeline_of(lead), live.clip_pipeline(lead));
    EXPECT_EQ(resolver.clip_pipelines.clip_of(*live.clip_pipeline(bass)), bass);
    EXPECT_EQ(resolver.instance_clips.at(instance), lead);
    // The symbol's kind is the 5 set on the record's core above, reached through the build's
    // compiled clips.
    EXPECT_EQ(resolver.core_symbols.at(lead).kind, 5);
}

} // namespace run_live_build_test
} // namespace corvane::run
