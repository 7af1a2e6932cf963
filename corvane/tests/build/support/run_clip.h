#pragma once
// The build tests' lower-compile-run harness, in two layers. Test thread.
//
// The lower layer serves any HIR module: lower_and_compile lowers it (optionally optimising) and compiles it
// with Tarnel's module compiler for one engine setting, after installing the test engine-kind table
// (Corvane's). HirRun runs one HIR function by itself over consecutive blocks, with the
// views a test gives, so that emitted nodes are checked by the values they compute:
//   std::optional<HirRun> run = HirRun::build(std::move(function), 8);
//   run->run({uniform_i32(in)}, {out.mut()}, 8);
// The clip layer runs one clip function of a Build block by block with its four parameters, and returns
// what each block gave and the events it emitted:
//   ClipRun run = run_clip(build, clip_id, ClipRunSetting{.block_frames = 64, .blocks = 4});
//   EXPECT_EQ(run.blocks[2].tail, ...);  // run.blocks[i].outputs[k] is mixer output k, interleaved

#include "corvane/src/document/uuid_id.h"
#include "tarnel/src/compile/function.h"
#include "tarnel/src/hir/module.h"
#include "tarnel/src/program/program.h"
#include "tarnel/src/run/error.h"
#include "tarnel/src/run/io/data.h"
#include "tarnel/src/run/state.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace corvane::build
{
struct Build;
}
namespace tarnel::mir
{
struct MirModule;
}
namespace tarnel_test
{
struct MachineRun;
}

namespace corvane_test
{

// The module's program for blocks of at most `engine.max_block` frames, every audio operator playing a
// numbered stereo buffer of 32,768 frames (sample k of channel c is c × 1000 + k + 1); a failure is reported
// and gives none.
std::optional<tarnel::program::Program> compile_module(const tarnel::mir::MirModule& module,
                                                       tarnel::compile::EngineSetting engine);
// Lowered (a failure is reported and gives none), optimised with the default passes when asked, and compiled.
std::optional<tarnel::program::Program> lower_and_compile(const tarnel::hir::HirModule& module,
                                                          tarnel::compile::EngineSetting engine,
                                                          bool optimise = false);

// A uniform I32 input view over `values` (one per channel), which must outlive it.
inline tarnel::run::io::DataRef uniform_i32(const std::vector<std::int32_t>& values)
{
    return tarnel::run::io::DataRef::uniform(
        tarnel::run::io::ElementSlice::of(std::span<const std::int32_t>(values)));
}

// The function as function 1 of a module of its own, optimised and compiled for blocks of `block` frames at
// `rate` Hz.
class HirRun
{
public:
    // A failing lowering or compilation is reported as a test failure and gives nothing.
    static std::optional<HirRun> build(tarnel::hir::HirFunction function, std::size_t block = 64,
                                       float rate = 48000.0f);

    HirRun(HirRun&&) noexcept;
    HirRun& operator=(HirRun&&) noexcept;
    ~HirRun();

    // Frames [0, frames) of the views in consecutive blocks, the state kept between blocks; the first
    // failing block ends the run.
    tarnel::run::RunResult run(std::vector<tarnel::run::io::DataRef> inputs,
                               std::vector<tarnel::run::io::DataMut> outputs, std::size_t frames);
    // The codes of the events emitted since the last call, in emission order.
    std::vector<std::int32_t> take_event_codes();

private:
    HirRun(tarnel::program::Program program, std::size_t block);

    std::unique_ptr<tarnel::program::Program> program_;
    tarnel::program::PipelineIndex pipeline_;
    std::unique_ptr<tarnel::run::RunState> state_;
    std::unique_ptr<tarnel_test::MachineRun> machine_;
    std::size_t block_;
};

// The parameters of a clip function: the body distance starts at `body_dist` and falls by one each frame;
// the keys, the tempo and the clip inputs stay.
struct ClipRunSetting
{
    std::size_t block_frames = 64;
    std::size_t blocks = 4;
    float sample_rate = 48000.0f;
    float body_dist = 1000.0f;
    std::int64_t trigger_key = 1;
    std::int64_t instance_key = 1;
    float tempo = 120.0f;
    // One Bool, I32 or F32 per clip input, in input order; run_clip takes the build's defaults when empty.
    std::vector<tarnel::data_type::Scalar> inputs;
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

// Runs a function whose parameters are the four of a clip function and the inputs, and whose results are the
// tail, the stage and mono or stereo audio outputs (`output_channels` each); a failed block is reported and
// ends it.
ClipRun run_function(const tarnel::program::Program& program, tarnel::hir::FunctionId function,
                     const std::vector<std::uint16_t>& output_channels, const ClipRunSetting& setting);

// The clip's function of `build`, compiled and run. Notes outputs are not read yet: such a clip is reported.
ClipRun run_clip(const corvane::build::Build& build, const corvane::document::ClipId& clip,
                 const ClipRunSetting& setting);

} // namespace corvane_test
