#pragma once
// The stack benchmark's program: a stack clip (function 1) of 64 audio layers on the engine's audio
// processor, each reading a stereo buffer of its own, summed into one stereo output. Bench thread.

#include "tarnel/src/program/program.h"

#include <cstddef>
#include <memory>

namespace wobrix::core
{
class AudioBuffer;
}

namespace stack_bench
{

inline constexpr std::size_t layers = 64;
inline constexpr std::size_t block = 512;
// Each layer's buffer: enough blocks between two untimed rewinds.
inline constexpr std::size_t layer_frames = std::size_t{1} << 14;
inline constexpr float rate = 48000.0f;

// A stereo buffer of `frames` with values in [0, 1) that differ by `seed`.
std::shared_ptr<const wobrix::core::AudioBuffer> layer_buffer(std::size_t frames, std::size_t seed);

// Compiled for blocks of `block` frames at `rate`, every layer's buffer bound; a failure aborts.
tarnel::program::Program stack_program();

} // namespace stack_bench
