// Clips turned into their views.

#include "backend/src/mapping/clip_views.h"

#include "backend/src/mapping/channel_views.h"
#include "backend/src/mapping/core_views.h"
#include "backend/src/mapping/input_views.h"
#include "backend/src/mapping/messages.h"
#include "backend/src/mapping/modulator_views.h"
#include "base/src/overloaded.h"
#include "base/src/stop.h"
#include "corvane/src/document/clip/core/clip_core_kind.h"

#include <utility>
#include <variant>

namespace backend::mapping
{

namespace
{

namespace answer = protocol::answer;
namespace cd = corvane::document;

// Regroups the resolved modulations by target, each with its base value and its list of sources,
// and lists the mixer outputs as pairs of source and channel. Both keep the resolution's order.
answer::ConnectionsView connections_view(const cd::clip::ClipResolution& resolution)
{
    answer::ConnectionsView view;
    view.modulations.reserve(resolution.modulations.size());
    for (const cd::clip::ResolvedModulation& modulation : resolution.modulations)
    {
        // The reference points into `view.modulations` and is used only until the end of this
        // pass, before the next emplace_back. The sources start empty and are filled through it.
        answer::ModulationView& shown =
            view.modulations.emplace_back(answer::ModulationView{modulation.target, modulation.base, {}});
        shown.sources.reserve(modulation.sources.size());
        for (const cd::clip::modulation::ModulationSource& source : modulation.sources)
            shown.sources.push_back(answer::ModulationSourceView{source.source, source.mapping});
    }
    view.outputs.reserve(resolution.outputs.size());
    for (const auto& [source, channel] : resolution.outputs)
        view.outputs.push_back(answer::OutputConnectionView{source, channel});
    return view;
}

// The clip's own inputs in its order.
answer::IdMap<cd::ClipInputId, answer::ClipInputView> listed_input_views(const cd::clip::Clip& clip)
{
    answer::IdMap<cd::ClipInputId, answer::ClipInputView> views;
    views.entries.reserve(clip.inputs.order.size());
    for (const cd::ClipInputId& id : clip.inputs.order)
    {
        const cd::clip::inputs::Input* input = clip.input_entry(id);
        // Stops the program when the order list names an input the clip does not hold; the next
        // line dereferences the pointer.
        base::check(input != nullptr, messages::listed_input_held);
        views.entries.emplace_back(id, clip_input_view(*input));
    }
    return views;
}

// Walks the order list and not the map, so the entries come out in the clip's own order. A
// modulator that is held but not listed gets no view.
answer::IdMap<cd::ModulatorId, answer::ModulatorView> listed_modulator_views(const cd::clip::Clip& clip)
{
    answer::IdMap<cd::ModulatorId, answer::ModulatorView> views;
    views.entries.reserve(clip.modulators.order.size());
    for (const cd::ModulatorId& id : clip.modulators.order)
    {
        const cd::clip::modulation::Modulator* modulator = clip.modulators.modulator(id);
        base::check(modulator != nullptr, messages::listed_modulator_held);
        views.entries.emplace_back(id, modulator_view(*modulator));
    }
    return views;
}

// Follows the mixer's channel list in the same way as the modulators: the list gives the order,
// the lookup gives the record, and a listed channel without a record stops the program.
answer::IdMap<cd::ChannelId, answer::ChannelView> listed_channel_views(const cd::clip::Clip& clip)
{
    answer::IdMap<cd::ChannelId, answer::ChannelView> views;
    views.entries.reserve(clip.mixer.channels.size());
    for (const cd::ChannelId& id : clip.mixer.channels)
    {
        const cd::clip::mixer::MixerChannel* channel = clip.mixer.channel(id);
        base::check(channel != nullptr, messages::listed_channel_held);
        views.entries.emplace_back(id, channel_view(*channel));
    }
    return views;
}

} // namespace

// Copies the resolution field by field; the inputs, the core inputs and the core input values each
// become a list of id and view or value, in the order the resolution iterates them.
protocol::answer::ClipInfoView clip_info_view(const cd::clip::ClipResolution& resolution)
{
    answer::ClipInfoView view;
    view.name = resolution.name;
    view.description = resolution.description;
    view.color = resolution.color;
    view.is_public = resolution.is_public;
    // The cast carries the number over unchanged, so the two numberings must agree. view_core_kind
    // then chooses by name, because the view's kinds stand in another order.
    view.kind = view_core_kind(static_cast<cd::clip::core::ClipCoreKind>(resolution.kind));
    // The order travels apart from the `inputs` entries below, which follow the resolution's own
    // iteration.
    view.inputs_order = resolution.input_order;
    view.inputs.entries.reserve(resolution.inputs.size());
    for (const auto& [id, input] : resolution.inputs)
        view.inputs.entries.emplace_back(id, input_param_view(input));
    // The model keys core inputs by the text of identifiers it held, so each fits one again.
    view.core_inputs.entries.reserve(resolution.core_inputs.size());
    for (const auto& [id, input] : resolution.core_inputs)
        view.core_inputs.entries.emplace_back(cd::CoreInputId::checked(id), input_param_view(input));
    // Values are held apart from the core inputs above and keyed by the same kind of identifier,
    // so a reader joins the two by id.
    view.core_input_values.entries.reserve(resolution.core_input_values.size());
    for (const auto& [id, value] : resolution.core_input_values)
        view.core_input_values.entries.emplace_back(cd::CoreInputId::checked(id), value);
    view.connections = connections_view(resolution);
    view.instances = resolution.instances;
    return view;
}

protocol::answer::ClipInputView clip_input_view(const cd::clip::inputs::Input& input)
{
    using Settings = cd::clip::inputs::InputSettings;
    // The visitor has one overload for each kind of setting; a kind added to the variant without
    // an overload here does not compile.
    answer::InputContentView content = std::visit(
        base::Overloaded{
            [](const Settings::Bool& held)
            { return answer::InputContentView{answer::BoolInputContent{held.default_value}}; },
            [](const Settings::Integer& held)
            {
                // Filled by position: bipolar, default, minimum, maximum. The decimal content
                // below takes the same order, so a reordered field in either record would silently
                // swap values that convert to each other.
                return answer::InputContentView{
                    answer::IntegerInputContent{held.bipolar, held.default_value, held.min, held.max}};
            },
            [](const Settings::Decimal& held)
            {
                return answer::InputContentView{
                    answer::DecimalInputContent{held.bipolar, held.default_value, held.min, held.max}};
            },
        },
        input.settings.value);
    return answer::ClipInputView{input.name, input.description, std::move(content)};
}

// Input values are copied as pairs of id and value, context values as one small record each; both
// keep the order of the instance's own containers.
protocol::answer::InstanceView instance_view(const cd::clip::ClipInstance& instance)
{
    answer::InstanceView view;
    view.clip = instance.clip;
    view.input_values.entries.assign(instance.input_values.begin(), instance.input_values.end());
    view.context_values.reserve(instance.context_values.size());
    for (const auto& [context, value] : instance.context_values)
        view.context_values.push_back(answer::ContextValueView{context, value});
    return view;
}

// The core is mapped first because it is the only part that can fail: an error returns before any
// of the other views is built. The broken order lists do not return an error but stop the program
// in the listed_ functions.
base::Result<protocol::answer::ClipView, protocol::answer::QueryError>
map_clip_details(const cd::ClipId& clip_id, const cd::clip::Clip& clip,
                 const cd::asset::AssetRegistry& registry)
{
    auto core = map_core_view(clip_id, clip.core, registry);
    if (!core.ok())
        return base::fail(std::move(core).error());
    answer::ClipView view;
    // The inputs before the summary, whose resolution would stop first on a listed input without a record.
    view.inputs = listed_input_views(clip);
    view.clip = clip_info_view(clip.resolve_inputs());
    view.core = std::move(*core);
    // The patch holds only the order of the modulators; their records go into `view.modulators`
    // below, under the same ids.
    view.patch.modulators = clip.modulators.order;
    view.modulators = listed_modulator_views(clip);
    // As with the patch, the mixer view holds the channel order and the outputs, while the
    // channels themselves follow in `view.channels`.
    view.mixer = answer::MixerView{clip.mixer.channels, clip.mixer.outputs};
    view.channels = listed_channel_views(clip);
    // Instances have no order list to check against, so they are taken straight from the map, in
    // its iteration order.
    view.instances.entries.reserve(clip.instances.size());
    for (const auto& [id, instance] : clip.instances)
        view.instances.entries.emplace_back(id, instance_view(instance));
    return view;
}

} // namespace backend::mapping
