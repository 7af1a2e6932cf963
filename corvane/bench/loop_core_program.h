#pragma once
// The loop benchmark's programs: a forever loop clip (function 1) over an audio clip of a 16-frame body on
// the engine's audio processor (function 2), and a plain function (function 3) that makes the 64 calls of
// that child the loop makes in a steady block: the previous block's last voice over the whole block, each
// of the 32 voices from its start to the block's end, and each voice after the first over the 16 frames
// before its start, its state reset first. Both give one stereo output. Bench thread.

#include "tarnel/src/program/program.h"

#include <cstddef>

namespace loop_bench
{

inline constexpr std::size_t block = 512;
inline constexpr std::size_t child_frames = 16;
inline constexpr std::size_t voices_per_block = block / child_frames;
inline constexpr float rate = 48000.0f;

inline constexpr tarnel::hir::FunctionId loop_function(1);
inline constexpr tarnel::hir::FunctionId direct_function(3);

// Compiled for blocks of `block` frames at `rate`, the child's buffer bound; a failure aborts.
tarnel::program::Program loop_program();

} // namespace loop_bench
