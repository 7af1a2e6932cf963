// DbToAmp over the element-wise kernels' unary loop, with the same conversion the operator's constant fold
// uses, so that a folded and a running DbToAmp agree bit for bit. Audio thread.

#include "corvane/src/ops/db_to_amp.h"

#include "tarnel/src/std/fold.h"
#include "tarnel/src/std/loops.h"

namespace corvane::ops
{

tarnel::run::RunResult process_db_to_amp(const tarnel::run::Processor&, tarnel::run::ProcessorCtx& ctx,
                                         tarnel::run::ProcessorState*, tarnel::run::RunContext&) noexcept
{
    tarnel::standard::loops::unary_map<float, float>(ctx, [](float decibels) noexcept
                                                     { return tarnel::standard::db_to_amp(decibels); });
    return {};
}

} // namespace corvane::ops
