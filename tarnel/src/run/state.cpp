// Building a pipeline's persistent state off the audio thread, and resetting it in place on the audio thread.

#include "tarnel/src/run/state.h"

#include "base/src/stop.h"
#include "tarnel/src/program/messages.h"
#include "tarnel/src/program/program.h"
#include "tarnel/src/run/index_check.h"
#include "tarnel/src/run/processor.h"

#include <algorithm>
#include <cstring>

namespace tarnel::run
{
namespace
{

// Overwrites `memory` with `initial` without reallocating: a memory keeps its element type and length.
void copy_in_place(data_type::ElementVec& memory, const data_type::ElementVec& initial) noexcept
{
    // The copy below takes its byte count from `initial` alone, so equal type and length are what
    // keep it inside `memory`.
    base::check(memory.element_type() == initial.element_type() && memory.size() == initial.size(),
                "a memory keeps its element type and length");
    std::span<const std::byte> from = initial.bytes();
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (from.empty())
        return;
    data_type::dispatch_element_type(memory.element_type(),
                                     [&](auto tag)
                                     {
                                         using T = typename decltype(tag)::type;
                                         // The visitor is compiled for every type the dispatch can
                                         // pass, so the copy is instantiated just for types that
                                         // have stored elements.
                                         if constexpr (data_type::is_stored_element_type_v<T>)
                                             std::memcpy(memory.elements_mut<T>().data(), from.data(),
                                                         from.size());
                                     });
}

} // namespace

RunState RunState::create(const program::Program& program, const program::Pipeline& pipeline)
{
    RunState state;
    // Slots start out null, and one that no stateful stage names stays null; reset() therefore
    // tests each before use.
    state.processor_states.resize(pipeline.processor_state_slot_keys.size());
    for (const program::Stage& stage : pipeline.stages)
    {
        const program::Stage::Process* process = stage.as<program::Stage::Process>();
        if (process == nullptr || !process->stateful)
            continue;
        std::size_t slot = static_cast<std::size_t>(process->state_slot);
        check_index(slot, state.processor_states.size());
        // A slot shared by several stages gets the state of the first of them.
        if (!state.processor_states[slot])
            state.processor_states[slot] = ProcessorState::new_state(*process->processor);
    }
    // create() and new_nested() call each other down the call graph, so the recursion ends only if
    // no pipeline can reach itself. Entry i belongs to target i, a pairing that reset() depends
    // on.
    for (PipelineIndex callee : pipeline.call_state_slot_targets)
        state.call_states.push_back(new_nested(program, callee));
    // Copied, so that the pipeline keeps the initial values that reset() later writes back.
    state.memories = pipeline.memories;
    return state;
}

std::unique_ptr<RunState> RunState::new_nested(const program::Program& program, PipelineIndex index)
{
    check_index(index.value, program.pipelines.size());
    return std::make_unique<RunState>(create(program, program.pipeline(index)));
}

void RunState::reset(const program::Program& program, PipelineIndex index) noexcept
{
    check_index(index.value, program.pipelines.size());
    const program::Pipeline& pipeline = program.pipeline(index);
    for (std::unique_ptr<ProcessorState>& state : processor_states)
        if (state)
            state->reset();
    // The shorter of the two lengths bounds the loop, so neither vector is indexed past its end;
    // surplus entries are left as they are.
    std::size_t calls = std::min(call_states.size(), pipeline.call_state_slot_targets.size());
    for (std::size_t i = 0; i < calls; ++i)
        if (call_states[i])
            call_states[i]->reset(program, pipeline.call_state_slot_targets[i]);
    std::size_t memories_reset = std::min(memories.size(), pipeline.memories.size());
    // Copies into the existing storage, because assigning the vector could allocate on the audio
    // thread.
    for (std::size_t i = 0; i < memories_reset; ++i)
        copy_in_place(memories[i], pipeline.memories[i]);
}

} // namespace tarnel::run
