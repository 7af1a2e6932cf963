// The module compiler: unbound-resource check, stable index assignment, one pipeline per function placed at
// its index, the call-graph check and the program's side tables. Compiling thread.

#include "tarnel/src/compile/module_compiler.h"

#include "base/src/stop.h"
#include "tarnel/src/compile/generator_messages.h"
#include "tarnel/src/compile/validate.h"
#include "tarnel/src/program/builder.h"

#include <optional>
#include <set>
#include <sstream>

namespace tarnel::compile
{
namespace
{

// The keys the function's audio operators name that `resources` lacks, added to `missing`.
void collect_unbound(const mir::MirFunction& function, const BoundResources& resources,
                     std::set<ops::AssetUse>& missing)
{
    // Absent blocks are skipped. Only Apply instructions whose operator is an AudioOperator can
    // name a key. The set drops repeats and keeps key order, so one `missing` can gather keys over
    // many functions.
    for (const std::optional<mir::Block>& block : function.blocks)
    {
        if (!block)
            continue;
        for (const mir::Instruction& instruction : block->instructions)
            if (const mir::Apply* apply = instruction.as<mir::Apply>())
                if (const ops::AudioOperator* audio = apply->op.get_if<ops::AudioOperator>())
                    if (ops::AssetUse key = ops::asset_use(*audio); !resources.contains(key))
                        missing.insert(key);
    }
}

// Gives "{}" for no keys and "{a, b}" for two: the separator is empty before the first key and ",
// " from then on.
std::string set_text(const std::set<ops::AssetUse>& keys)
{
    std::string out = "{";
    const char* separator = "";
    for (const ops::AssetUse& key : keys)
        out.append(separator).append(debug_text(key)), separator = ", ";
    return out.append("}");
}

// Searches the map backwards, from index to function, in linear time. No two functions hold the
// same index, so the first match is the only one. The caller must pass an index that is in the
// map; any other stops the program.
FunctionId function_at(const std::map<FunctionId, PipelineIndex>& function_map, PipelineIndex index)
{
    for (const auto& [id, at] : function_map)
        if (at == index)
            return id;
    base::fatal_stop(messages::no_entry_for_key);
}

} // namespace

PipelineIndex ModuleCompiler::Indices::index_for(FunctionId id)
{
    // A function that already has an index keeps it, so asking twice for one id changes nothing.
    if (auto found = assigned.find(id); found != assigned.end())
        return found->second;
    // A fresh index equals the old count, and count grows only when no free index was taken. Every
    // index handed out therefore stays below count, which lets compile_module size its table by
    // it.
    PipelineIndex index{count};
    if (!free.empty())
    {
        index = free.back();
        free.pop_back();
    }
    else
        ++count;
    assigned.emplace(id, index);
    return index;
}

std::string debug_text(const ModuleCompileError& error)
{
    // The key vector goes back into a set only so that set_text can print it.
    if (const auto* unbound = std::get_if<ModuleCompileError::UnboundResources>(&error.kind))
        return "UnboundResources { keys: " +
               set_text(std::set<ops::AssetUse>(unbound->keys.begin(), unbound->keys.end())) + " }";
    const auto& failed = std::get<ModuleCompileError::Function>(error.kind);
    std::ostringstream id;
    id << failed.id;
    return "Function { id: " + id.str() + ", source: " + debug_text(failed.source) + " }";
}

base::Result<program::Program, ModuleCompileError>
ModuleCompiler::compile_module(const mir::MirModule& module, EngineSetting engine,
                               const BoundResources& resources)
{
    // Gathers over the whole module before failing, so one error names the missing keys of all
    // functions and no index has been touched yet.
    std::set<ops::AssetUse> missing;
    for (const auto& [id, function] : module.functions)
        collect_unbound(*function, resources, missing);
    if (!missing.empty())
        return base::fail(ModuleCompileError{ModuleCompileError::UnboundResources{
            std::vector<ops::AssetUse>(missing.begin(), missing.end())}});

    // Index changes are made on a copy and kept only once the whole compile has succeeded.
    Indices next = indices_;
    std::vector<PipelineIndex> released;
    // Releasing comes before assigning, so new functions can take over the freed indices. With 1,
    // 2, 3 at indices 0, 1, 2 and a module of functions 2 and 4, indices 0 and 2 are released;
    // function 4 takes 2, the last pushed, and 0 stays free. `released` still lists both.
    for (auto it = next.assigned.begin(); it != next.assigned.end();) // ascending FunctionId
    {
        if (module.functions.contains(it->first))
        {
            ++it;
            continue;
        }
        released.push_back(it->second);
        next.free.push_back(it->second);
        // erase returns the next entry, so the loop advances without touching the erased iterator.
        it = next.assigned.erase(it);
    }
    // Filled for all functions before any is compiled, so the context given to compile_function
    // also covers functions later in id order.
    std::map<FunctionId, PipelineIndex> function_map;
    for (const auto& [id, function] : module.functions)
        function_map.emplace(id, next.index_for(id));

    program::ProgramBuilder builder(next.count);
    // Parameters go in before parameter_indices is read, so the context sees all of them.
    for (const auto& [id, value] : module.params)
        builder.insert_parameter(id, value);
    std::map<ParamId, std::uint32_t> parameter_indices = builder.parameter_indices();
    CompileContext context{engine, module, parameter_indices, function_map, resources};

    // One slot per index ever handed out. Slots of free indices stay empty and are skipped when
    // pipelines are placed.
    std::vector<std::optional<program::Pipeline>> table(next.count);
    std::map<FunctionId, program::FunctionStageMaps> stage_maps;
    std::map<program::StageOutputKey, hir::Annotation> annotations;
    for (const auto& [id, function] : module.functions)
    {
        PipelineIndex index = function_map.at(id);
        // The check at the top has already returned for any missing key, so a miss here is a
        // broken invariant and stops the program instead of returning an error.
        std::set<ops::AssetUse> unbound;
        collect_unbound(*function, resources, unbound);
        if (!unbound.empty())
            base::fatal_stopf(messages::unbound_resources, set_text(unbound).c_str());
        auto compiled = compile_function(FunctionCompiler(context, *function));
        // Returning here drops `next`, so indices_ still describes the last successful compile.
        if (!compiled)
            return base::fail(
                ModuleCompileError{ModuleCompileError::Function{id, std::move(compiled).error()}});
        table[index.value] = std::move(compiled->pipeline);
        stage_maps.insert_or_assign(id, std::move(compiled->stage_maps));
        // The function's own keys are pairs that another function may also use; adding the
        // pipeline index keeps them apart in the shared map.
        for (const auto& [key, annotation] : compiled->output_annotations)
            annotations.insert_or_assign(program::StageOutputKey{index, key.first, key.second}, annotation);
    }
    // Callee run states nest along the static call graph, so a cycle would never end building them.
    if (auto acyclic = validate_call_graph(table); !acyclic)
    {
        ValidationError error = std::move(acyclic).error();
        // CallCycle is the only error validate_call_graph returns, so this get cannot miss. The
        // index is copied out before the error is moved into the result.
        PipelineIndex entered = std::get<ValidationError::CallCycle>(error.kind).pipeline;
        return base::fail(ModuleCompileError{
            ModuleCompileError::Function{function_at(function_map, entered), std::move(error)}});
    }
    // Placing moves the pipelines out of the table, so it has to follow the call-graph check,
    // which reads them.
    for (std::size_t index = 0; index < table.size(); ++index)
        if (table[index])
            builder.place(PipelineIndex{index}, std::move(*table[index]));

    program::Program program = std::move(builder).finish(engine.max_block_size);
    program.released_pipeline_indices = std::move(released);
    program.function_map = std::move(function_map);
    program.function_stage_maps = std::move(stage_maps);
    program.value_annotations = std::move(annotations);
    // Committed last, after every failing return.
    indices_ = std::move(next);
    return program;
}

} // namespace tarnel::compile
