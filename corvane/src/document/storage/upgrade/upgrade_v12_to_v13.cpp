// The step from version 12 to 13: the project's tempo becomes a context value of its own, and each clip's
// sources and bases of one target are kept together as that target's modulation.

#include "corvane/src/document/storage/records/document.h"
#include "corvane/src/document/storage/upgrade/chain_steps.h"
#include "corvane/src/document/storage/upgrade/convert_clips.h"
#include "corvane/src/document/storage/upgrade/flat_map_from.h"

#include <map>
#include <utility>

namespace corvane::document::storage::upgrade
{

namespace
{

using namespace records;

// Version 12 played every project at 120 beats a minute.
constexpr float default_tempo = 120.0f;

// Both maps and the result share the stored input path order, so one merging walk appends each target at the
// end: its sources, its base, or both when the two maps list it.
base::FlatMap<InputPathV11, ModulationV13> modulations_of(ConnectionInputsV11 inputs,
                                                          ConnectionBasesV11 bases)
{
    base::FlatMap<InputPathV11, ModulationV13> modulations;
    modulations.reserve(inputs.size() + bases.size());
    auto input = inputs.begin();
    auto based = bases.begin();
    while (input != inputs.end() || based != bases.end())
    {
        const bool take_input =
            based == bases.end() || (input != inputs.end() && !(based->first < input->first));
        const bool take_base =
            input == inputs.end() || (based != bases.end() && !(input->first < based->first));
        const InputPathV11& target = take_input ? input->first : based->first;
        ModulationV13 modulation;
        if (take_input)
            modulation.sources = std::move(input->second);
        if (take_base)
            modulation.base = std::move(based->second);
        modulations.try_emplace(target, std::move(modulation));
        if (take_input)
            ++input;
        if (take_base)
            ++based;
    }
    return modulations;
}

ClipV13 clip_v13(ClipV12 clip)
{
    ClipV13 out;
    out.name = std::move(clip.name);
    out.color = clip.color;
    out.is_public = clip.is_public;
    out.core = std::move(clip.core);
    out.core_input_values = std::move(clip.core_input_values);
    out.instances = std::move(clip.instances);
    out.inputs = std::move(clip.inputs);
    out.modulators = std::move(clip.modulators);
    out.mixer = std::move(clip.mixer);
    out.connections.modulations =
        modulations_of(std::move(clip.connections.inputs), std::move(clip.connections.bases));
    out.connections.outputs = flat_map_from(std::move(clip.connections.outputs));
    return out;
}

} // namespace

StoredDocumentV13 upgrade_v12_to_v13(StoredDocumentV12 document)
{
    StoredDocumentV13 out;
    out.meta.id = document.meta.id;
    out.meta.name = std::move(document.meta.name);
    out.meta.authors = std::move(document.meta.authors);
    out.meta.description = std::move(document.meta.description);
    out.meta.sample_rate = document.meta.sample_rate;
    out.meta.context_values.emplace(ContextKindV11::tempo, InputValueV8(default_tempo));
    out.clips = convert_clips<ClipV13>(std::move(document.clips), clip_v13);
    out.clip_tree = std::move(document.clip_tree);
    out.assets = std::move(document.assets);
    return out;
}

} // namespace corvane::document::storage::upgrade
