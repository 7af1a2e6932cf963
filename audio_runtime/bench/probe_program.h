#pragma once
// The report path's probes: the values a block emits, the compiled clip program that emits them, and the
// build's side of them. Built in a file of its own, so that the benchmark's file does not compile the HIR
// builder and the module compiler too.

#include "corvane/src/run/commands.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace corvane::run
{
struct BuildResolver;
}

namespace audio_runtime_bench
{

inline constexpr std::size_t events_per_block = 100;
inline constexpr std::uint32_t block_frames = 128;
inline constexpr std::uint32_t block_rate = 48000;

// The payload of probe value i: (i / 4, 1).
inline std::array<float, 2> probe_value(std::size_t i)
{
    return {0.25f * static_cast<float>(i), 1.0f};
}

// The event id of probe i, a playhead probe (kind 0) of the build's list.
std::uint32_t probe_event(std::size_t i);

// What setting a build of the probing clip sends: its resolver, the swap to its program (compiled for
// 128-frame blocks at 48 kHz, emitting every probe value once per block) and the start of one voice of it,
// all under `generation`.
struct ProbingVoice
{
    std::shared_ptr<const corvane::run::BuildResolver> resolver;
    corvane::run::SwapProgram swap;
    corvane::run::voice_commands::Start start;
};

// None, with the compiler's error in `error`, when the clip does not compile.
std::optional<ProbingVoice> probing_voice(std::uint64_t generation, std::string& error);

// A resolver of the same probes over a hand-made program of one EmitEvent stage, for parts made by hand.
std::shared_ptr<const corvane::run::BuildResolver> hand_resolver();

} // namespace audio_runtime_bench
