#pragma once
// Where a pipeline and a call stand in a compiled program. Here, below the run machine, because stages name
// their callees by pipeline and run errors name the stage that called.

#include <cstddef>

namespace tarnel::program
{

// Index of a pipeline in a compiled program's pipeline list.
struct PipelineIndex
{
    std::size_t value = 0;
    friend bool operator==(const PipelineIndex&, const PipelineIndex&) = default;
};

struct CallSite
{
    PipelineIndex pipeline;
    std::size_t stage = 0;
    friend bool operator==(const CallSite&, const CallSite&) = default;
};

} // namespace tarnel::program
