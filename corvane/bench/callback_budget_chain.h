#pragma once
// The callback budget's clip: its DSP settings, shared by the compiled program and the plain baseline, and
// the compiled program made ready for the runner. Built in a file of its own, so that the benchmark's file
// does not compile the HIR builder and the module compiler too.

#include "corvane/src/run/commands.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace corvane_bench
{

inline constexpr float budget_rate = 48000.0f;
inline constexpr std::size_t budget_notes = 16;
inline constexpr float budget_velocity = 0.5f;

// The synthesiser's 15 parameters in input order: amplitude envelope (attack s, decay s, sustain, release
// s), gain, waveform (saw), pulse width, filter mode (low-pass), cutoff Hz, Q, filter envelope amount
// (semitones), filter envelope.
inline constexpr std::array<float, 15> synth_params{0.005f,  0.2f,    0.7f,  0.3f,  0.5f, 1.0f, 0.5f, 0.0f,
                                                    2000.0f, 0.7071f, 12.0f, 0.01f, 0.3f, 0.5f, 0.4f};
// Filter: cutoff Hz, Q, mode (low-pass).
inline constexpr std::array<float, 3> filter_params{1200.0f, 1.0f, 0.0f};
// Compressor: threshold dB, compression, attack ms, release ms, knee dB, make-up dB.
inline constexpr std::array<float, 6> compressor_params{-24.0f, 0.75f, 5.0f, 120.0f, 6.0f, 3.0f};
// Delay: time ms, feedback, mix.
inline constexpr std::array<float, 3> delay_params{250.0f, 0.4f, 0.3f};

// Note n's pitch: 16 neighbouring semitones from C3.
inline float budget_pitch(std::size_t note)
{
    return 48.0f + static_cast<float>(note);
}

// The swap that installs the clip's program (compiled for blocks of `frames` frames, program id 1) and the
// start of one voice of it, with its run state.
struct BudgetVoice
{
    corvane::run::SwapProgram swap;
    corvane::run::voice_commands::Start start;
};

// None, with the compiler's error in `error`, when the clip does not compile.
std::optional<BudgetVoice> budget_voice(std::size_t frames, std::string& error);

} // namespace corvane_bench
