// Live builds over programs placed by hand, for what the compiler never makes: call cycles, tombstoned clip
// pipelines and structured voice params.

#include "corvane/tests/run/live_build_support.h"

#include "tarnel/src/run/processor.h"
#include "tarnel/tests/support/program_builder.h"

#include <memory>
#include <utility>

namespace corvane::run::testing
{

using tarnel::data_type::ElementVec;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;
using tarnel::hir::FunctionId;

// The two maps chain clip to function id to pipeline index. The ids 1 and 2 are picked by hand and
// need only agree between the maps; they are not derived from the clip ids as `function_of` does
// for compiled builds.
LiveBuild call_cycle_build(ClipId first, ClipId second, PrimitiveType element)
{
    using namespace tarnel_test;
    auto latch = std::make_shared<const tarnel::run::Processor>(
        tarnel::run::processors::Latch{1, element, Timing::uniform});
    auto program = std::make_shared<tarnel::program::Program>();
    // Push order fixes the indices: this pipeline becomes 0 and calls 1, the next becomes 1 and
    // calls 0. Swapping the pushes would make each pipeline call itself.
    program->pipelines.push_back(HandPipeline()
                                     .stage(process(latch, {constant(ElementVec::zeroed(element, 1))},
                                                    registers({0}), {atom(element, Timing::uniform)}, 0))
                                     .stage(call(1, {}, {}, {}, 0))
                                     .stage(ret())
                                     .build());
    program->pipelines.push_back(HandPipeline().stage(call(0, {}, {}, {}, 0)).stage(ret()).build());
    LiveBuild live;
    live.clip_functions = {{first, FunctionId(1)}, {second, FunctionId(2)}};
    live.function_pipelines = {{FunctionId(1), PipelineIndex{0}}, {FunctionId(2), PipelineIndex{1}}};
    live.program = std::move(program);
    return live;
}

LiveBuild tombstone_build(ClipId clip, std::uint64_t index)
{
    auto program = std::make_shared<tarnel::program::Program>();
    // Resizing fills slots 0 to `index` with default pipelines and places no stage in them, so the
    // named one is the last slot: index 3 gives four pipelines. All slots up to the index are
    // allocated, so keep it small.
    program->pipelines.resize(index + 1);
    LiveBuild live;
    live.clip_functions = {{clip, FunctionId(1)}};
    live.function_pipelines = {{FunctionId(1), PipelineIndex{index}}};
    live.program = std::move(program);
    return live;
}

LiveBuild structured_param_build(ClipId clip)
{
    using namespace tarnel_test;
    auto program = std::make_shared<tarnel::program::Program>();
    // The first four ports repeat the types and order of the host inputs that `clip_function`
    // declares. The event port comes fifth, which is what makes it voice param 0; adding or
    // dropping a port before it would shift that number.
    program->pipelines.push_back(
        HandPipeline()
            .inputs({atom(PrimitiveType::f32, Timing::stream), atom(PrimitiveType::i64, Timing::stream),
                     atom(PrimitiveType::i64, Timing::stream), atom(PrimitiveType::f32, Timing::stream),
                     tarnel::ops::note_event_port()})
            .stage(ret())
            .build());
    LiveBuild live;
    live.clip_functions = {{clip, FunctionId(1)}};
    live.function_pipelines = {{FunctionId(1), PipelineIndex{0}}};
    live.program = std::move(program);
    return live;
}

} // namespace corvane::run::testing
