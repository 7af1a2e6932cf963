#pragma once
// The values an instruction defines, walked without building a list: the function's own checks and the dead
// code pass look at every instruction of a large function. Build thread only.

#include "tarnel/src/mir/function.h"

#include <type_traits>

namespace tarnel::mir
{

// Calls f with each value the instruction defines, in Instruction::defined_values() order: an apply's or a
// call's results, another kind's destination; an emission, a store and a reset define none.
template <class F> void each_defined(const Instruction& instruction, F&& f)
{
    instruction.visit(
        [&](const auto& i)
        {
            using K = std::remove_cvref_t<decltype(i)>;
            if constexpr (std::is_same_v<K, Apply> || std::is_same_v<K, Call>)
                for (ValueId result : i.results)
                    f(result);
            else if constexpr (requires { i.dest; })
                f(i.dest);
        });
}

} // namespace tarnel::mir
