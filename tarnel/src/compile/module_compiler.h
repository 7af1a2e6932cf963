#pragma once
// The module compiler: a build's MIR module into a runnable program for one engine setting, with pipeline
// indices that stay stable from build to build. Long-lived, owned by the audio runtime and used on the
// thread that takes builds, one build at a time; owns only the index state.

#include "base/src/result.h"
#include "tarnel/src/compile/function.h"
#include "tarnel/src/compile/validation_error.h"
#include "tarnel/src/mir/function.h"
#include "tarnel/src/program/program.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace tarnel::compile
{

struct ModuleCompileError
{
    // Every key some audio operator names that the bound resources lack, in key order, each once.
    struct UnboundResources
    {
        std::vector<ops::AssetUse> keys;
        friend bool operator==(const UnboundResources&, const UnboundResources&) = default;
    };
    struct Function
    {
        FunctionId id;
        ValidationError source;
        friend bool operator==(const Function&, const Function&) = default;
    };

    std::variant<UnboundResources, Function> kind;
    friend bool operator==(const ModuleCompileError&, const ModuleCompileError&) = default;
};

// "UnboundResources { keys: {…} }" or "Function { id: FunctionId(7), source: EntryBlockHasParams }".
std::string debug_text(const ModuleCompileError& error);

inline std::ostream& operator<<(std::ostream& out, const ModuleCompileError& error)
{
    return out << debug_text(error);
}

class ModuleCompiler
{
public:
    // The program of `module`, every function at the index it had in the last successful compile when it
    // was there. Index changes (released and assigned indices) are kept only when the whole compile
    // succeeds, so a failed build never moves a function that a kept voice still plays.
    base::Result<program::Program, ModuleCompileError>
    compile_module(const mir::MirModule& module, EngineSetting engine, const BoundResources& resources);

    // The function's index: its own if it has one, else the most recently released one, else a fresh one.
    PipelineIndex index_for(FunctionId id) { return indices_.index_for(id); }

private:
    struct Indices
    {
        std::map<FunctionId, PipelineIndex> assigned;
        std::vector<PipelineIndex> free; // a stack: the last released is taken first
        std::uint64_t count = 0;         // indices ever handed out

        PipelineIndex index_for(FunctionId id);
    };

    Indices indices_;
};

} // namespace tarnel::compile
