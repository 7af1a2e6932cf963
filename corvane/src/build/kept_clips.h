#pragma once
// What a build keeps of each clip it compiled so that the project's next build can reuse it: the clip's HIR
// function and tables, with a copy of everything its compile read. A clip whose inputs are all unchanged
// compiles to the same function, so the next build takes it, and its optimised form, from the state instead
// of compiling it again. Build thread.

#include "corvane/src/build/build_options.h"
#include "corvane/src/build/head_table.h"
#include "corvane/src/build/shared_compile_state.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/clip/clip.h"
#include "tarnel/src/data_type/scalar.h"
#include "tarnel/src/hir/module.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace corvane::document
{
struct Document;
}

namespace corvane::build
{

// What a clip's compile reads of a child it plays: its function, its inputs, its outputs with their types,
// and its head.
struct ChildSignature
{
    document::ClipId clip;
    FunctionId function;
    document::clip::inputs::ClipInputs inputs;
    std::vector<std::pair<document::ChannelId, std::optional<document::clip::core::OutputType>>> outputs;
    HeadEntry head;

    friend bool operator==(const ChildSignature&, const ChildSignature&) = default;
};

// Everything a clip's compile reads besides the parameter ids, which the registry answers alike for as long
// as the project is open: the clip itself, its audio asset, the children it plays (each once, by id), its own
// head, where its probe records start in the build's list (their event ids are written into its function)
// and the build options.
struct CompileInputs
{
    document::clip::Clip clip;
    std::optional<document::asset::AssetEntry> asset;
    std::vector<ChildSignature> children;
    HeadEntry own_head;
    std::optional<std::size_t> probes_before;
    BuildOptions options;
};

// The parts of a compile's inputs that change from build to build while the document stands still.
struct CompileSetting
{
    std::optional<std::size_t> probes_before;
    const BuildOptions& options;
};

// The inputs of compiling `clip` now, with the head worked out for it. The children are compiled, so the head
// table and the function table hold them.
CompileInputs compile_inputs(const document::clip::Clip& clip, const document::Document& document,
                             const HeadTable& heads,
                             const std::unordered_map<document::ClipId, FunctionId>& functions,
                             const HeadEntry& own_head, const CompileSetting& setting);
// Whether compiling `clip` now would read what `kept` holds; compares in place, copying nothing. The clip's
// own head is not compared: it is worked out from the clip, its asset and its children's heads alone, so it
// is the kept one whenever those match, and so are the checks the clip passed. Decimal numbers are compared
// by their bits, so that a clip where a zero only changed its sign is compiled again.
bool same_compile_inputs(const CompileInputs& kept, const document::clip::Clip& clip,
                         const document::Document& document, const HeadTable& heads,
                         const std::unordered_map<document::ClipId, FunctionId>& functions,
                         const CompileSetting& setting);

// Whether timing `clip` now would read what `kept` holds: all of the clip but its mixer, and of a notes core
// only its bounds (where its notes start and end), which is all the timing walk reads of those; and its
// audio asset. Numbers are compared by their bits, as above. Whether its children
// are timed alike is asked of each of them.
bool same_timing_inputs(const CompileInputs& kept, const document::clip::Clip& clip,
                        const document::Document& document);

// A clip as the last successful build compiled it; its optimised function is that build's, under the clip's
// function id in the state's last functions.
struct KeptClip
{
    CompileInputs inputs;
    // Shared with the modules of the builds that compiled or reused it.
    std::shared_ptr<const tarnel::hir::HirFunction> function;
    // Its head function, when its head has one.
    std::shared_ptr<const tarnel::hir::HirFunction> head_function;
    // Shared with the builds that compiled or reused it.
    std::shared_ptr<const CompiledClipRecord> record;
    std::vector<tarnel::data_type::Scalar> parameter_defaults;
    std::vector<std::pair<ParamId, tarnel::data_type::Scalar>> live_parameters;
    // The probe records its compile appended, in order.
    std::vector<ProbeRecord> probes;
    // The state's generation when the clip was compiled: how long it has been reused.
    std::uint64_t generation = 0;
};

} // namespace corvane::build
