#pragma once
// The items of the control ring: a RunnerCommand is one voice command, a batch of commands or a program swap.
// Built on the control side and moved through the ring; the audio thread applies them, keeps what it needs by
// moving it out, and retires the rest, so that nothing a command owns is freed on the audio thread.

#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/run/failure_reserve.h"
#include "tarnel/src/run/plan.h"
#include "tarnel/src/run/state.h"
#include "wobrix/src/core/audio.h"
#include "wobrix/src/io/stream/pool/resolver.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace tarnel::program
{
struct Program;
} // namespace tarnel::program

namespace corvane::run
{

// The serial of a playing voice, given when it starts.
using VoiceId = std::uint32_t;
// A voice param or program parameter value: an element type and one value of it.
using AtomValue = tarnel::data_type::Scalar;

struct ParamOverride
{
    std::uint64_t index = 0;
    AtomValue value = AtomValue::f32(0.0f);
};

// Hashes pipeline indices with SipHash-2-4 under the map's own keys. The zero keys of a default hash are for
// empty and moved-from tables only; tables that get entries are made with random keys.
struct PipelineHash
{
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;

    std::size_t operator()(std::uint64_t pipeline) const noexcept;
};

template <class V> using PipelineMap = std::unordered_map<std::uint64_t, V, PipelineHash>;

// What starting a voice needs of the program it runs, built with every program swap.
struct VoiceTables
{
    PipelineMap<std::vector<AtomValue>> default_params;
    PipelineMap<std::uint64_t> body_lengths; // frames
    // The shared buffers the program's streamed clips start from, sorted by address, each once.
    std::vector<std::shared_ptr<const wobrix::core::AudioBuffer>> stream_sources;
    float tempo = 0.0f;

    // Control side (reads the random source). Empty tables whose maps have random keys of their own, the
    // second map's first key the first map's plus one.
    static VoiceTables with_random_keys();
};

// The program the runner plays: the shared compiled program and the runner's own parameter values (one per
// program parameter, in the program's order), which SetParam changes.
struct RunnerProgram
{
    std::shared_ptr<const tarnel::program::Program> program;
    std::vector<AtomValue> parameter_values;
    // Prepared from `program` with it, off the audio thread; null runs every stage through the interpreter.
    std::shared_ptr<const tarnel::run::ExecutionPlan> plan = nullptr;
    // `plan` attached to `program` off the audio thread, which every run of the program takes.
    tarnel::run::AttachedPlan attached_plan{};
};

// One entry of a swap's kept-voice map, indexed by the old program's pipeline.
struct KeptVoice
{
    std::uint32_t keep = 0;     // 1: the voice carries over
    std::uint64_t pipeline = 0; // its pipeline in the new program
};

namespace voice_commands
{

// Starts a voice of `pipeline` in the program `program_id` names.
struct Start
{
    tarnel::run::RunState run_state;
    std::vector<ParamOverride> overrides;
    std::uint64_t pipeline = 0;
    std::uint64_t trigger_key = 0;
    std::uint64_t program_id = 0;
    // An empty error the sender boxes: the voice keeps it and its failure report takes it, so a voice that
    // fails allocates nothing on the audio thread. Without one the failure boxes its error there.
    std::unique_ptr<tarnel::run::RunError> error_box = nullptr;
    // Room for the error's call-stack layers, made by the sender for the pipeline's call depth; the voice
    // keeps it. Without one a failure inside the run builds its layers on the heap.
    std::unique_ptr<tarnel::run::FailureReserve> failure_reserve = nullptr;
};
struct Stop
{
    VoiceId serial = 0;
};
struct StopAll
{
};
struct SetVoiceParam
{
    AtomValue value = AtomValue::f32(0.0f);
    std::uint64_t param_index = 0;
    VoiceId serial = 0;
};
struct SetParam
{
    AtomValue value = AtomValue::f32(0.0f);
    std::uint64_t parameter_id = 0;
};
struct SetGain
{
    float gain = 1.0f;
};
struct SetStreams
{
    wobrix::io::stream::pool::StreamResolver resolver;
};
// Starts a note on the preview voice of `pipeline`, starting that voice when none runs it.
struct NoteOn
{
    tarnel::run::RunState run_state;
    std::uint64_t pipeline = 0;
    std::uint64_t trigger_key = 0;
    std::uint32_t note_id = 0;
    float pitch = 0.0f;
    float velocity = 0.0f;
    std::uint64_t program_id = 0;
    std::unique_ptr<tarnel::run::RunError> error_box = nullptr;             // as Start's
    std::unique_ptr<tarnel::run::FailureReserve> failure_reserve = nullptr; // as Start's
};
struct NoteOff
{
    std::uint64_t pipeline = 0;
    std::uint32_t note_id = 0;
};
struct StandInNoteOn
{
    std::uint32_t note_id = 0;
    float pitch = 0.0f;
    float velocity = 0.0f;
};
struct StandInNoteOff
{
    std::uint32_t note_id = 0;
};

} // namespace voice_commands

// One voice command; the variant's index is the command's kind.
class VoiceCommand
{
public:
    using Variant =
        std::variant<voice_commands::Start, voice_commands::Stop, voice_commands::StopAll,
                     voice_commands::SetVoiceParam, voice_commands::SetParam, voice_commands::SetGain,
                     voice_commands::SetStreams, voice_commands::NoteOn, voice_commands::NoteOff,
                     voice_commands::StandInNoteOn, voice_commands::StandInNoteOff>;

    // An empty Start: owns nothing.
    VoiceCommand() noexcept;
    template <class V>
    requires std::is_constructible_v<Variant, V&&> VoiceCommand(V&& command)
    noexcept(std::is_nothrow_constructible_v<Variant, V&&>) : variant_(std::forward<V>(command)) {}
    // Out of line: spelled inline, every file that moves one compiles the variant's machinery again.
    VoiceCommand(VoiceCommand&&) noexcept;
    VoiceCommand& operator=(VoiceCommand&&) noexcept;
    ~VoiceCommand();

    std::size_t kind() const noexcept { return variant_.index(); }
    Variant& variant() noexcept { return variant_; }
    const Variant& variant() const noexcept { return variant_; }

private:
    Variant variant_;
};

class RunnerCommand;

// Commands applied together, in list order; batches may nest.
struct Batch
{
    std::vector<RunnerCommand> commands;
};

// Installs a newly compiled program.
struct SwapProgram
{
    std::optional<std::uint64_t> previous; // the program the sender believes is playing
    RunnerProgram program;
    VoiceTables voice_tables;
    std::vector<KeptVoice> kept; // indexed by the old program's pipeline
    std::uint64_t program_id = 0;
    std::uint64_t generation = 0;
};

// One item of the control ring; the variant's index is the command's kind (voice, batch, swap).
class RunnerCommand
{
public:
    using Variant = std::variant<VoiceCommand, Batch, SwapProgram>;

    RunnerCommand() noexcept;
    template <class V>
    requires std::is_constructible_v<Variant, V&&> RunnerCommand(V&& command)
    noexcept(std::is_nothrow_constructible_v<Variant, V&&>) : variant_(std::forward<V>(command)) {}
    RunnerCommand(RunnerCommand&&) noexcept;
    RunnerCommand& operator=(RunnerCommand&&) noexcept;
    ~RunnerCommand();

    std::size_t kind() const noexcept { return variant_.index(); }
    Variant& variant() noexcept { return variant_; }
    const Variant& variant() const noexcept { return variant_; }

private:
    Variant variant_;
};

} // namespace corvane::run
