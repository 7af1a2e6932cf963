#pragma once
// The text dump of a MIR function, for golden tests and debugging: one line per memory, block header,
// instruction and terminator. Build thread; allocates.

#include "tarnel/src/mir/function.h"

#include <string>

namespace tarnel::mir
{

// For example:
//   function "gain"(%0 "x": f32 stream) -> (f32 stream) entry bb0
//   bb0 "entry":
//     %1: f32 stream = apply Mul(%0, const f32 uniform [0.5])
//     return (%1)
std::string print_function(const MirFunction& function);

std::string print_operand(const Operand& operand);
// "f32<2> uniform", "{i32, i64} event".
std::string print_port_type(const PortType& type);

} // namespace tarnel::mir
