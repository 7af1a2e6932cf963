#pragma once
// The loop benchmark's programs: a forever loop clip (function 1) over an audio clip of a 16-frame body on
// the engine's audio processor (function 2), and a plain function (function 3) that calls that child 32
// times a block, each call over the next 16 frames with the child's state reset first, as the loop does for
// each iteration. Both give one stereo output. Bench thread.

#include "tarnel/src/program/program.h"

#include <cstddef>

namespace loop_bench
{

inline constexpr std::size_t block = 512;
inline constexpr std::size_t child_frames = 16;
inline constexpr std::size_t calls_per_block = block / child_frames;
inline constexpr float rate = 48000.0f;

inline constexpr tarnel::hir::FunctionId loop_function(1);
inline constexpr tarnel::hir::FunctionId direct_function(3);

// Compiled for blocks of `block` frames at `rate`, the child's buffer bound; a failure aborts.
tarnel::program::Program loop_program();

} // namespace loop_bench
