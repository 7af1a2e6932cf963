#pragma once
// The playhead output every clip core writes: a uniform f32 pair of the position and its rate. Audio thread.

#include "tarnel/src/run/io/data.h"

namespace corvane::ops
{

// Audio thread. Lane 0 takes the position, lane 1 the rate; a stream or event view, another element type
// than f32 and another width than two stop.
void write_playhead(const tarnel::run::io::DataMut& output, float position, float rate) noexcept;

} // namespace corvane::ops
