// The Rms and Peak processors: choose the F32 or F64 block-statistic kernel by
// output 0's element type. Audio thread; the arithmetic is the kernels'.

#include "base/src/stop.h"
#include "tarnel/src/std/kernels.h"
#include "tarnel/src/std/processor_messages.h"
#include "tarnel/src/std/processor_ports.h"
#include "tarnel/src/std/processors.h"

#include <string_view>

namespace tarnel::standard
{

namespace
{

using Kernel = void (*)(run::ProcessorCtx&) noexcept;

run::RunResult run_level(const char* kind, Kernel f32, Kernel f64, const run::ProcessorCtx& ctx) noexcept
{
    data_type::PrimitiveType element = ports::output_element(ctx);
    // The kernels take the context by reference to a mutable one; a copy shares
    // the same views.
    run::ProcessorCtx stage = ctx;
    if (element == data_type::PrimitiveType::f32)
        f32(stage);
    else if (element == data_type::PrimitiveType::f64)
        f64(stage);
    else
    {
        std::string_view name = data_type::debug_text(element);
        base::fatal_stopf(processor_messages::level_only_floats, kind, static_cast<int>(name.size()),
                          name.data());
    }
    return {};
}

} // namespace

run::RunResult rms(const run::ProcessorCtx& ctx) noexcept
{
    return run_level("Rms", rms_kernel_f32, rms_kernel_f64, ctx);
}

run::RunResult peak(const run::ProcessorCtx& ctx) noexcept
{
    return run_level("Peak", peak_kernel_f32, peak_kernel_f64, ctx);
}

} // namespace tarnel::standard
