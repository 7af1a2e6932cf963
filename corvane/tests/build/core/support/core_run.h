#pragma once
// Test harness of the clip-core pieces: a module of hand-made functions (a parent clip function and fake
// children) lowered, optimised and compiled, and its parent run over a list of block sizes with the four
// clip parameters, collecting per-block values and the events with their voice paths. Test thread.

#include "corvane/src/document/uuid_id.h"
#include "tarnel/src/hir/id.h"
#include "tarnel/src/hir/origin.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace tarnel::hir
{
class HirModule;
}
namespace tarnel::program
{
struct Program;
}

namespace corvane_test
{

// The largest block the modules are compiled for.
inline constexpr std::size_t max_block_frames = 512;

// An id whose bytes 0 to 7 are `high` and 8 to 15 `low`, big-endian.
corvane::document::InstanceId instance_with(std::uint64_t high, std::uint64_t low);

// Blocks of 1, 64 and 512 frames, and random sizes from 1 to 512 (seeded by `seed`), each list covering
// `frames`.
std::vector<std::vector<std::size_t>> block_patterns(std::size_t frames, std::uint32_t seed = 7);

// The parent's four parameters: the body distance falls by one per frame from `body_dist`.
struct CoreRunSetting
{
    float sample_rate = 48000.0f;
    float body_dist = 1000.0f;
    std::int64_t trigger_key = 1;
    std::int64_t instance_key = 1;
    float tempo = 120.0f;
    // Before this block, every operator state of the entry function kept under `reset_key` is reset, as a
    // reset addressed to that key does.
    std::optional<std::size_t> reset_block;
    std::uint64_t reset_key = 0;
};

// What the parent gives: F32 streams of some channels, or uniform I32s.
struct OutputKind
{
    enum class Kind
    {
        f32_stream,
        i32_uniform,
    };
    Kind kind = Kind::f32_stream;
    std::uint16_t channels = 1;
};

struct RunEvent
{
    std::int32_t code = 0;
    std::optional<std::int64_t> payload; // an I64, I32 or Bool payload, widened
    std::vector<tarnel::hir::OriginItem> path;
    std::size_t call_depth = 0;
    std::size_t block = 0;
    std::size_t block_start = 0;   // the run's frame at which the block began
    std::size_t segment_start = 0; // the frame, within the block, where the emitting call's segment began

    friend bool operator==(const RunEvent&, const RunEvent&) = default;
};

struct CoreRun
{
    bool ok = true;
    std::vector<std::size_t> block_starts;
    // Per output: a stream output's frames over the whole run (channels interleaved), a uniform output's
    // value per block (the other list of the two stays empty).
    std::vector<std::vector<float>> streams;
    std::vector<std::vector<std::int32_t>> uniforms;
    std::vector<RunEvent> events;

    // The block holding run frame `frame`.
    std::size_t block_of(std::size_t frame) const;
};

// The module compiled for blocks of at most 512 frames at one rate.
class CompiledModule
{
public:
    // A failing lowering or compilation is reported as a test failure and gives nothing.
    static std::optional<CompiledModule> compile(const tarnel::hir::HirModule& module, float sample_rate);
    // Lowered, optimised and compiled with every audio operator reading the build tests' numbered stereo
    // buffer (sample k of channel c is c × 1000 + k + 1); a failure is reported and gives nothing.
    static std::optional<CompiledModule> compile_numbered(const tarnel::hir::HirModule& module,
                                                          float sample_rate);
    CompiledModule(CompiledModule&&) noexcept;
    ~CompiledModule();

    // Runs `entry` in blocks of the given sizes from fresh state; its outputs are described by `outputs`.
    CoreRun run(tarnel::hir::FunctionId entry, const std::vector<OutputKind>& outputs,
                const std::vector<std::size_t>& blocks, const CoreRunSetting& setting) const;

    // The first block (of `frames`) of `entry` from fresh state once per trigger key, on one machine whose
    // state goes back to its start between keys, so that sweeping many keys costs little; the other
    // parameters as `setting` gives them. Each key's events, in the order of `triggers` (fewer after a
    // failing block, which is reported).
    std::vector<std::vector<RunEvent>> first_block_events(tarnel::hir::FunctionId entry,
                                                          const std::vector<OutputKind>& outputs,
                                                          std::size_t frames, const CoreRunSetting& setting,
                                                          const std::vector<std::int64_t>& triggers) const;

private:
    explicit CompiledModule(std::unique_ptr<tarnel::program::Program> program);
    std::unique_ptr<tarnel::program::Program> program_;
};

} // namespace corvane_test
