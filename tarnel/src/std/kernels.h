#pragma once
// The run-time kernels of the element-wise standard operators: one per kind, each taking the stage's views
// alone, writing output 0 over the output frame range, never failing. Audio thread only.
// Processor dispatch (run/processor.cpp) and the kernels (std/math, std/logic, std/compare) are written
// against exactly these entry points: keep their form. An entry point not implemented yet may stand in
// std/pending.cpp as a stop; implementing it removes it from there in the same commit.

#include "tarnel/src/run/context.h"

namespace tarnel::standard
{

#define TARNEL_KERNEL(Kind)                                                                                  \
    struct Kind                                                                                              \
    {                                                                                                        \
        /* Audio thread. */                                                                                  \
        static void process(run::ProcessorCtx& ctx) noexcept;                                                \
    }

// Unary element-wise kinds.
TARNEL_KERNEL(Abs);
TARNEL_KERNEL(Negate);
TARNEL_KERNEL(Sin);
TARNEL_KERNEL(Cos);
TARNEL_KERNEL(Tan);
TARNEL_KERNEL(Exp);
TARNEL_KERNEL(Log);
TARNEL_KERNEL(Sqrt);
TARNEL_KERNEL(Ceil);
TARNEL_KERNEL(Floor);
TARNEL_KERNEL(Round);
TARNEL_KERNEL(Trunc);
TARNEL_KERNEL(Fract);

// Arithmetic: the variadic folds, then the two-input kinds, then Clamp.
TARNEL_KERNEL(Add);
TARNEL_KERNEL(Mul);
TARNEL_KERNEL(Min);
TARNEL_KERNEL(Max);
TARNEL_KERNEL(Sub);
TARNEL_KERNEL(Div);
TARNEL_KERNEL(Modulo);
TARNEL_KERNEL(Remainder);
TARNEL_KERNEL(Pow);
TARNEL_KERNEL(Atan2);
TARNEL_KERNEL(Clamp);

// Logic and comparison; all write Bool.
TARNEL_KERNEL(All);
TARNEL_KERNEL(Any);
TARNEL_KERNEL(None);
TARNEL_KERNEL(Not);
TARNEL_KERNEL(Equal);
TARNEL_KERNEL(NotEqual);
TARNEL_KERNEL(LessThan);
TARNEL_KERNEL(LessOrEqual);
TARNEL_KERNEL(GreaterThan);
TARNEL_KERNEL(GreaterOrEqual);

#undef TARNEL_KERNEL

// Audio thread. Per channel of input 0 over the input range, into output 0: the root mean square or the
// largest absolute value of the frames.
void rms_kernel_f32(run::ProcessorCtx& ctx) noexcept;
void rms_kernel_f64(run::ProcessorCtx& ctx) noexcept;
void peak_kernel_f32(run::ProcessorCtx& ctx) noexcept;
void peak_kernel_f64(run::ProcessorCtx& ctx) noexcept;

} // namespace tarnel::standard
