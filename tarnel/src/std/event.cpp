// The EventMerge processor: appends every input's events, in input order, to
// the stage's event buffer. Audio thread; the buffer is the stage's own and is
// sorted (stably) when the run machine seals it.

#include "tarnel/src/std/processor_ports.h"
#include "tarnel/src/std/processors.h"

namespace tarnel::standard
{

run::RunResult event_merge(const run::ProcessorCtx& ctx) noexcept
{
    run::io::DataMut output = ports::cut_output(ctx, 0);
    // Appending in input order is what puts input 0's events first among those at
    // one offset: the seal's sort keeps append order for equal offsets.
    for (std::size_t i = 0; i < ctx.inputs.size(); ++i)
        output.extend_from(ports::cut_input(ctx, i));
    return {};
}

} // namespace tarnel::standard
