// Memory part of a pipeline's state layout. Compiling and state threads.

#include "tarnel/src/program/pipeline.h"

namespace tarnel::program
{

std::vector<MemoryLayout> memory_layouts(const Pipeline& pipeline)
{
    std::vector<MemoryLayout> out;
    out.reserve(pipeline.memories.size());
    for (const ElementVec& memory : pipeline.memories)
        out.push_back({memory.element_type(), memory.size()});
    return out;
}

} // namespace tarnel::program
