#pragma once
// The persistent state of one pipeline (a tree that mirrors the static call graph) and the interface of a
// stateful stage's state. Built on the general heap off the audio thread; touched by one run at a time.

#include "tarnel/src/data_type/element_vec.h"
#include "tarnel/src/run/error.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tarnel::program
{
struct Pipeline;
struct Program;
} // namespace tarnel::program

namespace tarnel::run
{

class Processor;

// 128-bit identity of a state type; a processor compares it before using the state it is handed.
struct StateTypeId
{
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    friend constexpr bool operator==(const StateTypeId&, const StateTypeId&) = default;
};

// The state of one stateful stage, owned by a processor-state slot of a RunState.
class ProcessorState
{
public:
    virtual ~ProcessorState() = default;
    // The same id as the type id of the processor's state signature.
    virtual StateTypeId type_id() const noexcept = 0;
    // Audio thread. Back to the initial condition, in place.
    virtual void reset() noexcept = 0;

    // The state of a stage that owns a state slot. Off the audio thread (allocates); a stateless kind or a
    // Latch of Unit stops.
    static std::unique_ptr<ProcessorState> new_state(const Processor& processor);
};

struct RunState
{
    // Off the audio thread (allocates). The state of `pipeline`: each slot's processor state from the first
    // stateful stage naming it, each call state built for its callee in `program`, copies of the memories.
    static RunState create(const program::Program& program, const program::Pipeline& pipeline);
    // Off the audio thread. create() for the pipeline at `index`, boxed for a call-state slot; an index past
    // the table or a tombstone stops.
    static std::unique_ptr<RunState> new_nested(const program::Program& program, PipelineIndex index);

    // Audio thread. Back to the initial condition of the pipeline at `index`, in place: processor states
    // reset, call states reset recursively, memories overwritten with their initial values. Allocates
    // nothing.
    void reset(const program::Program& program, PipelineIndex index) noexcept;

    // One per processor-state slot; several Operator stages may share a slot.
    std::vector<std::unique_ptr<ProcessorState>> processor_states;
    // One per call-state slot, for the callee the slot names; empty only while that callee's frame runs.
    std::vector<std::unique_ptr<RunState>> call_states;
    // One per memory of the pipeline, each of a fixed element type and length.
    std::vector<data_type::ElementVec> memories;
};

} // namespace tarnel::run
