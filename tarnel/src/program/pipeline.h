#pragma once
// One compiled function: its stages, ports, memories, constant rows and state-slot tables, and the state
// layout by which a new program decides which voices of the old one it keeps. Built once by the pipeline
// builder on the compiling thread; read-only afterwards, also on the audio thread.

#include "base/src/stop.h"
#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/program/messages.h"
#include "tarnel/src/program/stage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

namespace tarnel::program
{

struct Pipeline
{
    std::vector<Stage> stages;               // run from index 0
    std::vector<PortType> input_port_types;  // one per non-Unit input; PipelineInput indexes it
    std::vector<PortType> output_port_types; // one per non-Unit output; a Return writes them
    std::vector<ElementVec> memories;        // initial contents, in slot order
    std::vector<StreamConstantEntry> stream_constants;
    std::vector<StateKey> processor_state_slot_keys;
    std::vector<std::optional<StateKey>> call_state_slot_keys; // none: a call that shares no state
    std::vector<PipelineIndex> call_state_slot_targets;
    std::uint64_t max_stage_operands = 0;
    std::uint64_t max_stage_outputs = 0;
    std::uint64_t register_count = 0;
};

struct MemoryLayout
{
    data_type::PrimitiveType element = data_type::PrimitiveType::unit;
    std::uint64_t count = 0; // the stored count for Unit

    friend bool operator==(const MemoryLayout&, const MemoryLayout&) = default;
};

template <class Signature> struct ProcessorSlotLayout
{
    StateKey key;
    Signature signature;

    friend bool operator==(const ProcessorSlotLayout&, const ProcessorSlotLayout&) = default;
};

// What must match for a voice's state to move from one pipeline to another. `Signature` is the processors'
// state signature type; equal layouts have equal lists element by element.
template <class Signature> struct PipelineStateLayout
{
    std::vector<ProcessorSlotLayout<Signature>> processor_slots;
    std::vector<std::optional<StateKey>> call_state_slot_keys;
    std::vector<MemoryLayout> memories;

    friend bool operator==(const PipelineStateLayout&, const PipelineStateLayout&) = default;
};

std::vector<MemoryLayout> memory_layouts(const Pipeline& pipeline);

// The state layout of `pipeline`. `signature_of(const Stage::Process&)` answers the stage processor's
// optional state signature; it is asked once per processor state slot, of the first stateful stage naming
// the slot. A slot that no stage fills, or whose first stage's processor declares no signature, stops.
template <class SignatureOf> auto state_layout(const Pipeline& pipeline, SignatureOf&& signature_of)
{
    using Signature = typename std::invoke_result_t<SignatureOf&, const Stage::Process&>::value_type;
    std::vector<std::optional<Signature>> signatures(pipeline.processor_state_slot_keys.size());
    for (const Stage& stage : pipeline.stages)
    {
        const Stage::Process* process = stage.as<Stage::Process>();
        if (process == nullptr || !process->stateful)
            continue;
        if (process->state_slot >= signatures.size())
            base::fatal_stopf(messages::index_out_of_bounds, signatures.size(),
                              static_cast<std::size_t>(process->state_slot));
        std::optional<Signature>& entry = signatures[process->state_slot];
        if (entry)
            continue;
        entry = signature_of(*process);
        base::check(entry.has_value(), messages::slot_owner_without_signature);
    }
    PipelineStateLayout<Signature> layout;
    for (std::size_t slot = 0; slot < signatures.size(); ++slot)
    {
        base::check(signatures[slot].has_value(), messages::processor_slot_unclaimed);
        layout.processor_slots.push_back({pipeline.processor_state_slot_keys[slot], *signatures[slot]});
    }
    layout.call_state_slot_keys = pipeline.call_state_slot_keys;
    layout.memories = memory_layouts(pipeline);
    return layout;
}

} // namespace tarnel::program
