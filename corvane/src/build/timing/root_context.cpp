// The root input context of a clip.

#include "corvane/src/build/timing/root_context.h"

#include "corvane/src/document/clip/clip.h"

namespace corvane::build::timing
{

// Nothing plays a root, so each number is a single point, min equal to max. Each keeps a key of
// its own, not a Constant one: two inputs that both default to 4 still enter a timing signature as
// Shared 0 and Shared 1.
InputContext root_input_context(const document::ClipId& id, const document::clip::Clip& clip, float tempo)
{
    using Settings = document::clip::inputs::InputSettings;
    InputContext context{{}, {ResolvedValue::Number{{{ValueKey::RootTempo{id}}, tempo, tempo}}}};
    for (const auto& [input, record] : clip.inputs.records)
    {
        double value = 0.0;
        if (const auto* flag = std::get_if<Settings::Bool>(&record.settings.value))
        {
            context.inputs.emplace(input, ResolvedValue{ResolvedValue::Flag{
                                              flag->default_value ? Reach::always : Reach::never}});
            continue;
        }
        // An integer widens to double here; whatever is neither Bool nor Integer must be Decimal,
        // since std::get throws on another alternative.
        if (const auto* integer = std::get_if<Settings::Integer>(&record.settings.value))
            value = integer->default_value;
        else
            value = std::get<Settings::Decimal>(record.settings.value).default_value;
        context.inputs.emplace(
            input, ResolvedValue{ResolvedValue::Number{{{ValueKey::RootInput{id, input}}, value, value}}});
    }
    return context;
}

} // namespace corvane::build::timing
