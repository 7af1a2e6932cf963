#pragma once
// The engine's native processors (processor kinds 45 to 61) as one table of plain function pointers that the
// engine library above Tarnel fills: Tarnel keeps their payloads, ports, folding and signatures, the engine
// runs them. Installed once on the control side before any program compiles; read afterwards by the compiling
// thread (the audio clip's conversion), the run-state builders (states) and the audio thread (processing).

#include "tarnel/src/run/error.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tarnel::ops
{
struct AudioOperator;
} // namespace tarnel::ops

namespace tarnel::run
{

class Processor;
class ProcessorState;
struct BuildContext;
struct ProcessorCtx;
struct RunContext;

struct EngineKinds
{
    static constexpr std::size_t first_kind = 45;
    static constexpr std::size_t count = 17; // kinds 45 to 61; entry i is kind first_kind + i

    // Audio thread. Runs one stage: `state` is the stage's state when it owns a slot, else null.
    using Process = RunResult (*)(const Processor& processor, ProcessorCtx& ctx, ProcessorState* state,
                                  RunContext& context) noexcept;
    // Off the audio thread (allocates). The kind's initial state.
    using NewState = std::unique_ptr<ProcessorState> (*)(const Processor& processor);
    // Compiling thread. The audio clip's processor, made from the operator and the build context.
    using AudioOperatorProcessor = Processor (*)(const ops::AudioOperator& op, const BuildContext& context);

    // An empty entry keeps the kind unbuilt: reaching it stops the program.
    std::array<Process, count> process{};
    std::array<NewState, count> new_state{};
    // Bit i set: whenever the kind's process succeeds, it has set every element of its dense output i over
    // the stage's frames, so the run machine hands it that buffer unzeroed. Set only where a test shows it.
    std::array<std::uint8_t, count> whole_outputs{};
    AudioOperatorProcessor audio_operator = nullptr;

    friend bool operator==(const EngineKinds&, const EngineKinds&) = default;
};

// Control side, once before any program compiles: the table every later conversion, state and process call
// reads. Installing an equal table again changes nothing; a different one stops the program, since programs
// built against the first would run against the second.
void install_engine_kinds(const EngineKinds& kinds);

// Any thread. The installed table, or null before install_engine_kinds.
const EngineKinds* installed_engine_kinds() noexcept;

// Any thread. The entry of processor kind `kind` (45 to 61), or null when no table is installed or the
// entry is empty; another kind number stops.
EngineKinds::Process engine_process(std::size_t kind) noexcept;
EngineKinds::NewState engine_new_state(std::size_t kind) noexcept;
// Audio thread. The kind's whole_outputs bits, 0 when no table is installed; another kind number stops.
std::uint8_t engine_whole_outputs(std::size_t kind) noexcept;

} // namespace tarnel::run
