// Resolved input declarations turned into input views.

#include "backend/src/mapping/input_views.h"

#include <cstdint>
#include <variant>

namespace backend::mapping
{

namespace
{

corvane::document::ScalarValue
resolved_default(const corvane::document::clip::modulation::ResolvedInput& input)
{
    using corvane::document::ScalarValue;
    if (input.kind == corvane::document::ValueKind::bool_)
        return ScalarValue::boolean(input.bool_default);
    if (const auto* integer = std::get_if<std::int32_t>(&input.default_value))
        return ScalarValue::integer(*integer);
    return ScalarValue::decimal(std::get<float>(input.default_value));
}

} // namespace

protocol::answer::InputParamView
input_param_view(const corvane::document::clip::modulation::ResolvedInput& input)
{
    protocol::answer::InputParamView view;
    view.name = input.name;
    view.default_value = resolved_default(input);
    view.min = input.min;
    view.max = input.max;
    if (input.drag)
        view.drag = protocol::answer::DragSpec{protocol::answer::ValueScale::linear, input.drag->first,
                                               input.drag->second};
    if (input.depth)
        view.modulation =
            protocol::answer::ModulationRangeView{input.depth->lo, input.depth->hi, input.depth->start_depth,
                                                  protocol::answer::PlainFormat{}, view.drag};
    return view;
}

} // namespace backend::mapping
