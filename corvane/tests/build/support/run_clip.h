#pragma once
// The build tests' harness: a built module compiled by Tarnel's module compiler for one engine setting and
// one clip function run block by block, with what each block gave and the events it emitted. Test thread.
//
// Later build tests use it as:
//   Build build = *compile_document(document, state);
//   ClipRun run = run_clip(build, clip_id, ClipRunSetting{.block_frames = 64, .blocks = 4});
//   EXPECT_EQ(run.blocks[2].tail, ...);  // run.blocks[i].outputs[k] is mixer output k, interleaved
// The lower layer, compile_module and run_function, serves any HIR module (lower_and_compile) and any
// function of one; run_clip installs the test engine-kind table (Corvane's with test fakes) first.

#include "corvane/src/build/build.h"
#include "tarnel/src/compile/function.h"
#include "tarnel/src/program/program.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvane_test
{

// The four parameters of a clip function: the body distance starts at `body_dist` and falls by one each
// frame; the keys and the tempo stay.
struct ClipRunSetting
{
    std::size_t block_frames = 64;
    std::size_t blocks = 4;
    float sample_rate = 48000.0f;
    float body_dist = 1000.0f;
    std::int64_t trigger_key = 1;
    std::int64_t instance_key = 1;
    float tempo = 120.0f;
};

struct ClipBlock
{
    std::vector<float> tail;
    std::int32_t stage = -1;
    // One per mixer output, channels interleaved.
    std::vector<std::vector<float>> outputs;
};

// An event the run emitted: its code, whether it carried a payload, the depth of calls it came from (0 for
// the clip function itself) and the block it came in.
struct ClipEvent
{
    std::int32_t code = 0;
    bool has_payload = false;
    std::size_t call_depth = 0;
    std::size_t block = 0;
};

struct ClipRun
{
    std::vector<ClipBlock> blocks;
    std::vector<ClipEvent> events;
};

// The module's program for blocks of at most `max_block` frames; a failure is reported and gives none.
std::optional<tarnel::program::Program> compile_module(const tarnel::mir::MirModule& module,
                                                       tarnel::compile::EngineSetting engine);
// Lowered (a failure is reported) and compiled, without optimisation.
std::optional<tarnel::program::Program> lower_and_compile(const tarnel::hir::HirModule& module,
                                                          tarnel::compile::EngineSetting engine);

// Runs a function whose parameters are the four of a clip function and whose results are the tail, the
// stage and mono or stereo audio outputs (`output_channels` each); a failed block is reported and ends it.
ClipRun run_function(const tarnel::program::Program& program, tarnel::hir::FunctionId function,
                     const std::vector<std::uint16_t>& output_channels, const ClipRunSetting& setting);

// The clip's function of `build`, compiled and run. Notes outputs are not read yet: such a clip is reported.
ClipRun run_clip(const corvane::build::Build& build, const corvane::document::ClipId& clip,
                 const ClipRunSetting& setting);

} // namespace corvane_test
