// The optimiser against no optimiser: random well-typed HIR modules (random_program.h) lowered once, one
// copy optimised with the default settings and one not, each compiled by its own module compiler and run
// over the same blocks with the same awkward inputs (NaN payloads, signed zeros, infinities, denormals,
// integer extremes). Every output must match bit for bit, block after block, so memories carry state across
// blocks. A failure names the seed and prints both MIR modules.

#include "tarnel/src/compile/module_compiler.h"
#include "tarnel/src/hir/lower/module.h"
#include "tarnel/src/mir/opt/pipeline.h"
#include "tarnel/src/mir/print.h"
#include "tarnel/tests/compile/random_program.h"
#include "tarnel/tests/compile/random_run.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace tarnel_test
{
namespace
{

using namespace tarnel;
using namespace random_run;
using random_program::Kind;

constexpr std::uint32_t first_seed = 1;
constexpr std::uint32_t seed_count = 150;
constexpr std::size_t max_frames = 512;

std::string module_text(const mir::MirModule& module)
{
    std::string text;
    for (const auto& [id, function] : module.functions)
        text += "; FunctionId(" + std::to_string(id.value) + ")\n" + mir::print_function(function) + "\n";
    return text;
}

void check_seed(std::uint32_t seed)
{
    random_program::Generated generated = random_program::generate(seed);
    auto lowered = hir::lower::lower_module(generated.module);
    ASSERT_TRUE(lowered.ok()) << "seed " << seed
                              << ": the generator made an ill-typed program: " << lowered.error();
    mir::MirModule plain = *lowered;
    mir::MirModule optimised = std::move(*lowered);
    mir::opt::optimise_module(optimised, mir::opt::SimplifyOptions{});
    const auto dump = [&]
    {
        return "seed " + std::to_string(seed) + "\n--- not optimised ---\n" + module_text(plain) +
               "--- optimised ---\n" + module_text(optimised);
    };

    if (std::getenv("DIFF_DUMP")) // both modules of every seed, for reading a generated program
        std::fprintf(stderr, "%s\n", dump().c_str());
    compile::ModuleCompiler plain_compiler;
    compile::ModuleCompiler optimised_compiler;
    auto plain_program =
        plain_compiler.compile_module(plain, compile::EngineSetting{max_frames, 48000.0f}, {});
    ASSERT_TRUE(plain_program.ok()) << compile::debug_text(plain_program.error()) << "\n" << dump();
    auto optimised_program =
        optimised_compiler.compile_module(optimised, compile::EngineSetting{max_frames, 48000.0f}, {});
    ASSERT_TRUE(optimised_program.ok()) << compile::debug_text(optimised_program.error()) << "\n" << dump();

    const hir::FunctionId entry(generated.entry);
    Runner plain_run(*plain_program, plain_program->function_map.at(entry));
    Runner optimised_run(*optimised_program, optimised_program->function_map.at(entry));

    random_program::Random random(seed ^ 0x9e3779b9u);
    const random_program::FunctionShape& shape = generated.shapes.at(generated.entry);
    const std::vector<std::size_t> block_frames{512, 1, 512, 2 + random.below(509), 512};
    for (std::size_t block = 0; block < block_frames.size(); ++block)
    {
        const std::size_t frames = block_frames[block];
        std::vector<HostData> inputs;
        for (const Kind& kind : shape.params)
            inputs.push_back(input_data(random, kind, frames));
        std::vector<io::DataRef> refs;
        for (const HostData& input : inputs)
            refs.push_back(input.ref(frames));

        std::vector<HostData> plain_out;
        std::vector<HostData> optimised_out;
        for (const Kind& kind : shape.outputs)
        {
            plain_out.push_back(output_data(kind, frames));
            optimised_out.push_back(output_data(kind, frames));
        }
        std::vector<io::DataMut> plain_views;
        std::vector<io::DataMut> optimised_views;
        for (std::size_t o = 0; o < shape.outputs.size(); ++o)
        {
            plain_views.push_back(plain_out[o].mut(frames));
            optimised_views.push_back(optimised_out[o].mut(frames));
        }

        RunResult plain_ran = plain_run.run(refs, plain_views, frames);
        RunResult optimised_ran = optimised_run.run(refs, optimised_views, frames);
        ASSERT_TRUE(plain_ran.ok()) << "block " << block << "\n" << dump();
        ASSERT_TRUE(optimised_ran.ok()) << "block " << block << "\n" << dump();
        for (std::size_t o = 0; o < shape.outputs.size(); ++o)
        {
            const std::vector<std::uint32_t> expected = plain_out[o].bits();
            const std::vector<std::uint32_t> actual = optimised_out[o].bits();
            for (std::size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(expected[i], actual[i])
                    << std::hex << "output " << o << " element " << std::dec << i << " of block " << block
                    << " (" << frames << " frames)\n"
                    << dump();
        }
    }
}

// Found by the test above (seed 1): a stream constant reaches a kernel as a broadcast view (frame stride 0,
// one element), which the kernels' operand reader took for a one-element slice; a fold stopped when it came
// first and combined only frame 0 when it came later.
TEST(OptimiserDifferential, StreamConstantOperandsCoverEveryFrame)
{
    using random_program::detail::element_wise;
    const Kind f32s{PrimitiveType::f32, Timing::stream};
    hir::HirBuilder b("broadcast", {f32s.ty(), f32s.ty()});
    const hir::ExprId in = b.add_param(f32s.ty(), "in");
    const hir::ExprId half = b.push_expr(hir::Literal{ElementVec::from_elements({0.5f})});
    const hir::ExprId first = b.let_in_body(
        f32s.ty(),
        b.push_expr(hir::Apply{{half, in}, element_wise<ops::Add>({f32s, f32s}, f32s), hir::StateKey(1)}),
        "first");
    const hir::ExprId later = b.let_in_body(
        f32s.ty(),
        b.push_expr(hir::Apply{{in, half}, element_wise<ops::Min>({f32s, f32s}, f32s), hir::StateKey(2)}),
        "later");
    hir::HirModule module;
    module.declare_function(hir::FunctionId(1));
    module.define_function(hir::FunctionId(1), std::move(b).finish({first, later}));
    auto lowered = hir::lower::lower_module(module);
    ASSERT_TRUE(lowered.ok()) << lowered.error();
    compile::ModuleCompiler compiler;
    auto program = compiler.compile_module(*lowered, compile::EngineSetting{max_frames, 48000.0f}, {});
    ASSERT_TRUE(program.ok()) << compile::debug_text(program.error());

    Runner runner(*program, program->function_map.at(hir::FunctionId(1)));
    HostData input{f32s, {}, {}};
    for (std::size_t f = 0; f < max_frames; ++f)
        input.floats.push_back(static_cast<float>(f));
    HostData sum = output_data(f32s, max_frames);
    HostData least = output_data(f32s, max_frames);
    ASSERT_TRUE(
        runner.run({input.ref(max_frames)}, {sum.mut(max_frames), least.mut(max_frames)}, max_frames).ok());
    for (std::size_t f = 0; f < max_frames; ++f)
    {
        ASSERT_EQ(sum.floats[f], static_cast<float>(f) + 0.5f) << "frame " << f;
        ASSERT_EQ(least.floats[f], f == 0 ? 0.0f : 0.5f) << "frame " << f;
    }
}

TEST(OptimiserDifferential, OptimisedRunsBitIdenticalToUnoptimised)
{
    // DIFF_FIRST_SEED and DIFF_SEED_COUNT widen or move the range for a longer hunt.
    const char* first_text = std::getenv("DIFF_FIRST_SEED");
    const char* count_text = std::getenv("DIFF_SEED_COUNT");
    const std::uint32_t first =
        first_text ? static_cast<std::uint32_t>(std::strtoul(first_text, nullptr, 10)) : first_seed;
    const std::uint32_t count =
        count_text ? static_cast<std::uint32_t>(std::strtoul(count_text, nullptr, 10)) : seed_count;
    for (std::uint32_t seed = first; seed < first + count; ++seed)
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        check_seed(seed);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace
} // namespace tarnel_test
