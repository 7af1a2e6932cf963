// The project's build decisions: which changes the running build's parameter slots can take as writes, and
// the compile for all others.

#include "backend/src/workspace/project/build/build_system.h"

#include "backend/src/workspace/project/build/clip_timings.h"
#include "backend/src/workspace/project/build/messages.h"
#include "base/src/log.h"
#include "base/src/stop.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"

#include <type_traits>
#include <variant>

namespace backend::workspace::project::build
{

namespace
{

namespace cd = corvane::document;
namespace edits = workspace::project::document;
using corvane::build::BuildState;

// What one change list asks of the build: the writes its value changes become, and whether anything needs a
// compile. The writes are kept also when it does, for a compile that fails.
struct BuildDecision
{
    bool compile = false;
    std::vector<ParameterWrite> writes;
};

template <class Key>
std::optional<std::uint64_t> slot_of(const std::unordered_map<Key, tarnel::hir::ParamId>& table,
                                     const Key& key)
{
    auto found = table.find(key);
    if (found == table.end())
        return std::nullopt;
    return found->second.value;
}

// A write, or none when the slot tables, the document or the clip's value conversion cannot serve it.
std::optional<ParameterWrite> value_write(const BuildState& cache, const cd::Document& document,
                                          const cd::ClipId& clip_id,
                                          const edits::ClipChange::InputValueChanged& change)
{
    // A cleared value falls back to what the compile made of it.
    if (!change.value)
        return std::nullopt;
    const cd::clip::Clip* clip = document.clip(clip_id);
    if (clip == nullptr)
        return std::nullopt;
    if (const auto* param = std::get_if<cd::InputPath::DeviceParam>(&change.target.value))
    {
        const auto slot = slot_of(*cache.last_device_params, {clip_id, param->path});
        if (!slot)
            return std::nullopt;
        auto value = clip->device_param_operator_value(param->path, *change.value);
        if (!value)
            return std::nullopt;
        return ParameterWrite{*slot, *value};
    }
    if (const auto* param = std::get_if<cd::InputPath::ModulatorParam>(&change.target.value))
    {
        const auto slot = slot_of(*cache.last_modulator_params, {clip_id, param->modulator, param->param});
        if (!slot)
            return std::nullopt;
        // Only an LFO's frequency has a live value; every other modulator parameter compiles.
        auto value = clip->modulator_param_decimal(param->modulator, param->param);
        if (!value)
            return std::nullopt;
        return ParameterWrite{*slot, *value};
    }
    return std::nullopt;
}

std::optional<ParameterWrite> depth_write(const BuildState& cache, const cd::Document& document,
                                          const cd::ClipId& clip_id,
                                          const edits::ClipChange::MappingChanged& change)
{
    const auto* param = std::get_if<cd::InputPath::DeviceParam>(&change.target.value);
    const auto* number = std::get_if<cd::clip::modulation::ModulationMapping::Number>(&change.mapping.value);
    if (param == nullptr || number == nullptr)
        return std::nullopt;
    const auto slot = slot_of(*cache.last_depth_params, {change.target, clip_id, change.source});
    const cd::clip::Clip* clip = document.clip(clip_id);
    if (!slot || clip == nullptr)
        return std::nullopt;
    auto value = clip->device_param_depth(param->path, number->depth);
    if (!value)
        return std::nullopt;
    return ParameterWrite{*slot, *value};
}

// A write for a value change the slots serve; none for a change that needs a compile.
std::optional<ParameterWrite> clip_change_write(const BuildState& cache, const cd::Document& document,
                                                const edits::DocumentChange::Clip& change)
{
    if (const auto* value = std::get_if<edits::ClipChange::InputValueChanged>(&change.change.value))
        return value_write(cache, document, change.clip, *value);
    if (const auto* mapping = std::get_if<edits::ClipChange::MappingChanged>(&change.change.value))
        return depth_write(cache, document, change.clip, *mapping);
    return std::nullopt;
}

// The changes a build does not read: the registry's entries come and go unread until a clip plays one, and
// the header values and the tree's folders and order are presentation.
bool is_build_neutral(const edits::DocumentChange& change)
{
    using C = edits::DocumentChange;
    return std::holds_alternative<C::AssetInserted>(change.value) ||
           std::holds_alternative<C::AssetRemoved>(change.value) ||
           std::holds_alternative<C::NameChanged>(change.value) ||
           std::holds_alternative<C::AuthorsChanged>(change.value) ||
           std::holds_alternative<C::DescriptionChanged>(change.value) ||
           std::holds_alternative<C::SampleRateChanged>(change.value) ||
           std::holds_alternative<C::FolderInserted>(change.value) ||
           std::holds_alternative<C::FolderRemoved>(change.value) ||
           std::holds_alternative<C::FolderRenamed>(change.value) ||
           std::holds_alternative<C::EntryMoved>(change.value);
}

BuildDecision decide(const BuildState& cache, const cd::Document& document,
                     std::span<const edits::DocumentChange> changes)
{
    BuildDecision decision;
    for (const edits::DocumentChange& change : changes)
    {
        if (is_build_neutral(change))
            continue;
        const auto* clip_change = std::get_if<edits::DocumentChange::Clip>(&change.value);
        std::optional<ParameterWrite> write =
            clip_change == nullptr ? std::nullopt : clip_change_write(cache, document, *clip_change);
        if (write)
            decision.writes.push_back(*write);
        else
            decision.compile = true;
    }
    return decision;
}

// Compiles the document; a success becomes the build in place with the next generation and no pending
// writes, a failure is logged and changes nothing but the compile state's own caches.
bool compile_into(BuildSystem& system, const cd::Document& document)
{
    auto compiled = system.compile(document, system.compile_cache);
    if (!compiled.ok())
    {
        base::log::error(messages::log_target, messages::build_failed,
                         {{"error", compiled.error().message()}});
        return false;
    }
    corvane::build::Build build = std::move(compiled).value();
    protocol::answer::ClipTimingsView mapping = map_document(document, build);
    system.generation = system.next_generation;
    ++system.next_generation;
    system.compile_cache.generation = system.generation;
    system.build = std::move(build);
    system.mapping = std::move(mapping);
    system.pending_writes.clear();
    return true;
}

} // namespace

void BuildSystem::write_parameters(std::span<const ParameterWrite> writes)
{
    if (writes.empty())
        return;
    base::check(build.has_value(), messages::writes_need_build);
    for (const auto& [slot, value] : writes)
        pending_writes.insert_or_assign(slot, value);
}

BuildSystem rebuild_after_open(const cd::Document& document, CompileDocument compile)
{
    BuildSystem system;
    system.compile = compile;
    compile_into(system, document);
    return system;
}

bool build_document(BuildSystem& system, const cd::Document& document,
                    std::span<const edits::DocumentChange> changes)
{
    if (changes.empty())
        return false;
    BuildDecision decision = decide(system.compile_cache, document, changes);
    if (decision.compile && compile_into(system, document))
        return true;
    system.write_parameters(decision.writes);
    return false;
}

} // namespace backend::workspace::project::build
