#pragma once
// What the run machine may leave out around a call: the Process outputs that a pipeline's Returns give back
// unchanged, which a called pipeline's processor may write straight into its caller's buffers, and the Call
// outputs that no stage reads, whose buffers need no pre-fill. Worked out once with the execution plan, off
// the audio thread; read on the audio thread.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnel::program
{
struct Pipeline;
} // namespace tarnel::program

namespace tarnel::run
{

// Per stage of `pipeline`: for a Process stage, four bits per output k below 8 (bits 4k to 4k + 3) holding
// one more than the index of the Return value it is given back as, 0 for none; for a Call stage, bit i set
// when no stage reads output i's register (outputs below 32); 0 for any other stage. A Process output is
// given back as value j when its register is written by that stage alone, outside every loop, and every
// Return of the pipeline (one at least) reads it as its value j.
std::vector<std::uint32_t> find_direct_outputs(const program::Pipeline& pipeline);

// Audio thread. The Return value that Process output `output` is given back as in a stage's `facts`, or -1.
inline int returned_as(std::uint32_t facts, std::size_t output) noexcept
{
    return output < 8 ? static_cast<int>(facts >> (4 * output) & 0xfu) - 1 : -1;
}

// Audio thread. Whether no stage reads Call output `output` in a stage's `facts`.
inline bool unread_call_output(std::uint32_t facts, std::size_t output) noexcept
{
    return output < 32 && (facts >> output & 1u) != 0;
}

} // namespace tarnel::run
