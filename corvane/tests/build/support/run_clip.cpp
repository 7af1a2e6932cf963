// The build tests' lower-compile-run harness.

#include "corvane/tests/build/support/run_clip.h"

#include "corvane/src/build/build.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/ops/harness.h"
#include "tarnel/src/compile/module_compiler.h"
#include "tarnel/src/hir/lower/module.h"
#include "tarnel/src/mir/opt/pipeline.h"
#include "tarnel/tests/run/machine_harness.h"
#include "wobrix/src/core/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <utility>

namespace corvane_test
{

using tarnel::run::io::DataMut;
using tarnel::run::io::DataRef;

namespace
{

// Every audio operator's asset use bound to one numbered stereo buffer (sample k of channel c is
// c × 1000 + k + 1), long enough for the tests' clips.
tarnel::compile::BoundResources numbered_resources(const tarnel::mir::MirModule& module)
{
    // Built on the first call and shared by all later ones. Sample 5 of channel 1 is 1006. The
    // ranges overlap from frame 1000 on: 1001 is both sample 1000 of channel 0 and sample 0 of
    // channel 1, so a value names its channel only in the first 1000 frames.
    static const std::shared_ptr<const void> buffer = []
    {
        auto numbered = std::make_shared<wobrix::core::AudioBuffer>(2, std::size_t{1} << 15);
        for (std::size_t c = 0; c < numbered->channels(); ++c)
            for (std::size_t k = 0; k < numbered->frames(); ++k)
                numbered->channel_mut(c)[k] = static_cast<float>(c * 1000 + k + 1);
        return std::shared_ptr<const void>(std::move(numbered));
    }();
    tarnel::compile::BoundResources resources;
    // Visits every instruction of every function, passing over empty block slots, and binds the
    // asset use of each audio operator. All bindings share the one buffer, so the order of the
    // visit does not matter.
    for (const auto& [id, function] : module.functions)
        for (const std::optional<tarnel::mir::Block>& block : function->blocks)
            if (block)
                for (const tarnel::mir::Instruction& instruction : block->instructions)
                    if (const auto* apply = instruction.as<tarnel::mir::Apply>())
                        if (const auto* audio = apply->op.get_if<tarnel::ops::AudioOperator>())
                            resources.emplace(tarnel::ops::asset_use(*audio), buffer);
    return resources;
}

} // namespace

std::optional<tarnel::program::Program> compile_module(const tarnel::mir::MirModule& module,
                                                       tarnel::compile::EngineSetting engine)
{
    // Done on every compilation, ahead of the compiler, so a test needs no engine-kind set-up of
    // its own.
    install_test_engine_kinds();
    tarnel::compile::ModuleCompiler compiler;
    auto program = compiler.compile_module(module, engine, numbered_resources(module));
    if (!program.ok())
    {
        // The error is recorded against the running test, which continues; callers have to check
        // for the empty result.
        ADD_FAILURE() << tarnel::compile::debug_text(program.error());
        return std::nullopt;
    }
    return std::move(*program);
}

std::optional<tarnel::program::Program>
lower_and_compile(const tarnel::hir::HirModule& module, tarnel::compile::EngineSetting engine, bool optimise)
{
    auto lowered = tarnel::hir::lower::lower_module(module);
    if (!lowered.ok())
    {
        ADD_FAILURE() << lowered.error();
        return std::nullopt;
    }
    // The optimiser rewrites the lowered module in place, so compile_module afterwards collects
    // resources from the instructions that remain.
    if (optimise)
        tarnel::mir::opt::optimise_module(*lowered, tarnel::mir::opt::SimplifyOptions{});
    return compile_module(*lowered, engine);
}

// The function is stored under id 1, which the constructor looks up again. `block` serves both as
// the engine's block size and as the step of run().
std::optional<HirRun> HirRun::build(tarnel::hir::HirFunction function, std::size_t block, float rate)
{
    tarnel::hir::HirModule module;
    module.declare_function(tarnel::hir::FunctionId(1));
    module.define_function(tarnel::hir::FunctionId(1), std::move(function));
    std::optional<tarnel::program::Program> program =
        lower_and_compile(module, tarnel::compile::EngineSetting{block, rate}, true);
    if (!program)
        return std::nullopt;
    return HirRun(std::move(*program), block);
}

// Pipeline and state are initialised from program_, so program_ must be declared before them in
// the class. Program, state and machine sit on the heap, which keeps their addresses unchanged
// when a HirRun is moved.
HirRun::HirRun(tarnel::program::Program program, std::size_t block)
    : program_(std::make_unique<tarnel::program::Program>(std::move(program))),
      pipeline_(program_->function_map.at(tarnel::hir::FunctionId(1))),
      state_(std::make_unique<tarnel::run::RunState>(
          tarnel::run::RunState::create(*program_, program_->pipeline(pipeline_)))),
      machine_(std::make_unique<tarnel_test::MachineRun>()), block_(block)
{
}

HirRun::HirRun(HirRun&&) noexcept = default;
HirRun& HirRun::operator=(HirRun&&) noexcept = default;
HirRun::~HirRun() = default;

tarnel::run::RunResult HirRun::run(std::vector<tarnel::run::io::DataRef> inputs,
                                   std::vector<tarnel::run::io::DataMut> outputs, std::size_t frames)
{
    // The first block hands over the inputs and outputs, and the later ones continue on them
    // through run_prepared. With blocks of 64 and 150 frames the ranges are 0 to 64, 64 to 128 and
    // 128 to 150. The first failing block ends the loop and its result is returned. state_ is not
    // reset here, so a further call goes on from the state this one leaves.
    tarnel::run::RunResult result = machine_->run(*program_, pipeline_, *state_, std::move(inputs),
                                                  std::move(outputs), 0, std::min(frames, block_));
    for (std::size_t start = block_; result.ok() && start < frames; start += block_)
        result =
            machine_->run_prepared(*program_, pipeline_, *state_, start, std::min(frames, start + block_));
    return result;
}

// Reads the codes in list order and empties the list, so a second call without a run in between
// gives nothing.
std::vector<std::int32_t> HirRun::take_event_codes()
{
    std::vector<std::int32_t> codes;
    for (const tarnel::run::EmittedEvent& event : machine_->context.emitted_events.items())
        codes.push_back(event.code);
    machine_->context.emitted_events.clear();
    return codes;
}

// Runs the function block by block with a single RunState, so what the processors remember carries
// over, while the input and output buffers are made anew for each block.
ClipRun run_function(const tarnel::program::Program& program, tarnel::hir::FunctionId function,
                     const std::vector<std::uint16_t>& output_channels, const ClipRunSetting& setting)
{
    const std::size_t frames = setting.block_frames;
    const auto index = program.function_map.at(function);
    tarnel::run::RunState state = tarnel::run::RunState::create(program, program.pipeline(index));
    tarnel_test::MachineRun machine(64);
    // The runner's host, which the native clip processors (notes, timeline clock, streamed audio) read.
    corvane::ops::RunHost host;
    host.sample_period = 1.0f / setting.sample_rate;
    // The context holds a plain pointer, so the host has to outlive every run below.
    machine.context.host = &host;
    // The live parameters at their defaults.
    std::vector<tarnel::data_type::Scalar> parameters;
    for (const tarnel::program::ProgramParameter& parameter : program.parameters)
        parameters.push_back(parameter.default_value);
    machine.context.parameters = parameters;
    ClipRun run;
    for (std::size_t block = 0; block < setting.blocks; ++block)
    {
        // The body distance falls by one per frame and continues across blocks. Starting at 100
        // with blocks of 64, block 0 runs from 100 down to 37 and block 1 from 36 down to -27.
        tarnel_test::HostStream<float> body(1, frames);
        for (std::size_t frame = 0; frame < frames; ++frame)
            body.values[frame] = setting.body_dist - static_cast<float>(block * frames + frame);
        tarnel_test::HostStream<std::int64_t> trigger(1, frames, setting.trigger_key);
        tarnel_test::HostStream<std::int64_t> instance(1, frames, setting.instance_key);
        tarnel_test::HostStream<float> tempo(1, frames, setting.tempo);
        // std::vector<bool> packs its bits, so flags keep plain arrays.
        std::vector<std::unique_ptr<bool[]>> flags;
        std::vector<tarnel_test::HostStream<std::int32_t>> integers;
        std::vector<tarnel_test::HostStream<float>> decimals;
        // Room for all inputs is reserved up front because `ins` collects refs to the streams as
        // they are added; a vector that grew in between would move streams already referred to.
        flags.reserve(setting.inputs.size());
        integers.reserve(setting.inputs.size());
        decimals.reserve(setting.inputs.size());
        std::vector<DataRef> ins{body.ref(), trigger.ref(), instance.ref(), tempo.ref()};
        // Inputs follow the four fixed streams in the order of the setting, each holding one value
        // for the whole block. A scalar that is neither bool nor i32 is read as f32.
        for (const tarnel::data_type::Scalar& input : setting.inputs)
        {
            using tarnel::data_type::PrimitiveType;
            if (input.element_type() == PrimitiveType::bool_)
            {
                bool* flag = flags.emplace_back(std::make_unique<bool[]>(frames)).get();
                std::fill(flag, flag + frames, input.as_bool());
                ins.push_back(
                    DataRef::stream(tarnel::run::io::ElementSlice::of(std::span<const bool>(flag, frames)),
                                    tarnel::run::io::StreamDataShape::interleaved(1, frames)));
            }
            else if (input.element_type() == PrimitiveType::i32)
                ins.push_back(integers.emplace_back(1, frames, input.as_i32()).ref());
            else
                ins.push_back(decimals.emplace_back(1, frames, input.as_f32()).ref());
        }
        // Outputs start at -1, so a frame the program leaves unwritten still shows -1 in the
        // result.
        tarnel_test::HostStream<float> tail(1, frames, -1.0f);
        tarnel_test::HostUniform<std::int32_t> stage({-1});
        std::vector<tarnel_test::HostStream<float>> outputs;
        for (std::uint16_t channels : output_channels)
            outputs.emplace_back(channels, frames, -1.0f);
        std::vector<DataMut> outs{tail.mut(), stage.mut()};
        for (auto& output : outputs)
            outs.push_back(output.mut());
        // Emptied before each block, or the events of earlier blocks would be recorded again under
        // this block's number.
        machine.context.emitted_events.clear();
        tarnel::run::RunResult ran =
            machine.run(program, index, state, std::move(ins), std::move(outs), 0, frames);
        if (!ran.ok())
        {
            ADD_FAILURE() << "block " << block << " failed";
            // The failed block adds neither samples nor events, so `blocks` ends up shorter than
            // the setting asks; the blocks before it are kept.
            break;
        }
        ClipBlock result{tail.values, stage.values[0], {}};
        for (auto& output : outputs)
            result.outputs.push_back(output.values);
        run.blocks.push_back(std::move(result));
        for (const tarnel::run::EmittedEvent& event : machine.context.emitted_events.items())
            run.events.push_back({event.code, event.payload.has_value(), event.call_sites.size(), block});
    }
    return run;
}

// Compiles the build's whole module but runs only the function of `clip`. Each failure on the way
// is reported to the test and gives an empty ClipRun.
ClipRun run_clip(const corvane::build::Build& build, const corvane::document::ClipId& clip,
                 const ClipRunSetting& setting)
{
    const auto function = build.clip_functions.find(clip);
    if (function == build.clip_functions.end())
    {
        ADD_FAILURE() << "the build has no function for clip " << clip.to_string();
        return {};
    }
    const tarnel::hir::HirFunction* hir = build.hir.function(function->second);
    std::vector<std::uint16_t> channels;
    // Results 0 and 1 are the tail and the stage, which run_function supplies itself, so audio
    // outputs start at 2. A function with four results gives two channel counts.
    for (std::size_t i = 2; i < hir->outputs.size(); ++i)
    {
        const tarnel::hir::Ty& ty = hir->outputs[i];
        if (ty.timing != tarnel::data_type::Timing::stream || ty.atom() == nullptr)
        {
            ADD_FAILURE() << "run_clip reads only audio outputs";
            return {};
        }
        channels.push_back(static_cast<std::uint16_t>(ty.atom()->channel_count()));
    }
    std::optional<tarnel::program::Program> program = compile_module(
        build.module, tarnel::compile::EngineSetting{setting.block_frames, setting.sample_rate});
    if (!program)
        return {};
    ClipRunSetting with_inputs = setting;
    // An empty list stands for the build's defaults, if it has any for this clip. A list that is
    // not empty replaces them as a whole, so a test that sets one input has to give them all.
    if (with_inputs.inputs.empty())
        if (auto defaults = build.input_defaults.find(clip); defaults != build.input_defaults.end())
            with_inputs.inputs = defaults->second;
    return run_function(*program, function->second, channels, with_inputs);
}

} // namespace corvane_test
