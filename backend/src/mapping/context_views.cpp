// The contexts answer.

#include "backend/src/mapping/context_views.h"

#include "backend/src/mapping/input_views.h"
#include "backend/src/mapping/messages.h"
#include "base/src/stop.h"
#include "corvane/src/document/clip/modulation/resolved_input.h"
#include "corvane/src/document/clip/validation_walks.h"

#include <variant>

namespace backend::mapping
{

// The declaration goes through the model's `bound_of`, and the resolved input then serves twice:
// as the input view and as the source of the default and the range in the input definition.
protocol::answer::ContextView context_view(corvane::document::clip::context::ContextKind context,
                                           const corvane::document::clip::io::CoreInputSpec& declaration)
{
    const corvane::document::clip::modulation::ResolvedInput input =
        corvane::document::clip::modulation::ModulationDepth::bound_of(declaration);
    const auto* default_value = std::get_if<float>(&input.default_value);
    // All of these must hold before the return below, which dereferences the default and both
    // ends. A declaration with a minimum but no maximum, for example, stops here.
    base::check(input.kind == corvane::document::ValueKind::decimal && default_value != nullptr &&
                    input.min && input.max,
                messages::context_declared);
    // The leading `false` is the bipolar flag, so a context's range is shown as not bipolar.
    return protocol::answer::ContextView{
        context, input_param_view(input),
        protocol::answer::DecimalInputContent{false, *default_value, *input.min, *input.max}};
}

std::vector<protocol::answer::ContextView> context_views()
{
    // A new context kind needs its own entry here, with its declaration; nothing derives this list
    // from the enumeration.
    return {context_view(corvane::document::clip::context::ContextKind::tempo,
                         corvane::document::clip::tempo_context_declaration())};
}

} // namespace backend::mapping
