// The clip in the clip view's form.

#include "base/src/stop.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/resolution.h"

namespace corvane::document::clip
{

// Gathers what a clip shows about itself into one value, copying from the live clip without
// changing it. Each input, whether the clip's own or one its core declares, is reduced to the
// bound that ModulationDepth::bound_of gives for its specification. resolve_core_inputs gets the
// specifications through a function, so it needs only ids and no core, and it keys its result by
// id text.
std::unordered_map<std::string, modulation::ResolvedInput>
resolve_core_inputs(std::span<const CoreInputId> ids,
                    const std::function<std::optional<io::CoreInputSpec>(const CoreInputId&)>& spec_of)
{
    std::unordered_map<std::string, modulation::ResolvedInput> resolved;
    // An id with no declaration is left out without stopping the program; an id listed twice keeps
    // the later bound.
    for (const CoreInputId& id : ids)
        if (std::optional<io::CoreInputSpec> declaration = spec_of(id))
            resolved.insert_or_assign(id.to_string(), modulation::ModulationDepth::bound_of(*declaration));
    return resolved;
}

ClipResolution Clip::resolve_inputs() const
{
    ClipResolution resolution;
    resolution.input_order = inputs.order;
    for (const ClipInputId& id : inputs.order)
    {
        // The order list drives this walk, so an ordered id without an entry stops the program
        // here.
        const inputs::Input* input = input_entry(id);
        base::check(input != nullptr, "no entry found for key");
        resolution.inputs.insert_or_assign(id, modulation::ModulationDepth::bound_of(input->io_spec()));
    }
    const std::vector<CoreInputId> core_ids = core.core_input_ids();
    resolution.core_inputs =
        resolve_core_inputs(core_ids, [this](const CoreInputId& id) { return core.core_input_spec(id); });
    resolution.modulations.reserve(connections.modulations.size());
    for (const auto& [target, wiring] : connections.modulations)
        resolution.modulations.push_back(ResolvedModulation{target, wiring.base, wiring.sources});
    resolution.outputs.assign(connections.outputs.begin(), connections.outputs.end());
    resolution.instances.reserve(instances.size());
    for (const auto& [id, instance] : instances)
        resolution.instances.push_back(id);
    // Keys become text, as for the core inputs above, so a value and its bound are found under the
    // same string.
    for (const auto& [id, value] : core_input_values)
        resolution.core_input_values.insert_or_assign(id.to_string(), value);
    resolution.description = description;
    resolution.name = name;
    resolution.is_public = is_public;
    resolution.color = color;
    resolution.kind = core.kind();
    return resolution;
}

} // namespace corvane::document::clip
