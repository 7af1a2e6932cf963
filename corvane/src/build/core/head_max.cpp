// The head of a core over children that start together.

#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core/shared_pieces.h"

#include <cmath>
#include <optional>
#include <variant>

namespace corvane::build::core
{

using namespace nodes;

// The first pass only sorts the heads, so that constant heads need no function: Fixed 0.5 and
// Fixed 0.2 give Fixed 0.5. Fixed 0.5 beside Bounded 2.0 needs a function, with bound 2.0.
base::Result<build::HeadDuration, Source> head_max_node(const ChildHeadLookup& child_head,
                                                        const HeadFunctionMaker& new_head_function,
                                                        const std::vector<InstanceId>& children)
{
    using build::HeadDuration;
    if (children.empty())
        return HeadDuration{HeadDuration::Zero{}};
    // Empty means that no fixed child was seen, which is not the same as a fixed head of 0
    // seconds: children that are all Zero give Zero.
    std::optional<double> fixed_max;
    double bound_max = 0.0;
    bool needs_function = false;
    bool unbounded = false;
    for (const InstanceId& child : children)
    {
        const HeadDuration head = child_head(child);
        if (const auto* fixed = std::get_if<HeadDuration::Fixed>(&head.value))
        {
            // The first constant is taken as it is; later ones replace it only when larger (never NaN).
            if (!fixed_max || fixed->seconds > *fixed_max)
                fixed_max = fixed->seconds;
            // Fixed heads count towards the bound too, because the function takes the maximum over
            // them as well: Fixed 3.0 beside Bounded 2.0 needs the bound 3.0.
            if (fixed->seconds > bound_max)
                bound_max = fixed->seconds;
        }
        else if (const auto* bounded = std::get_if<HeadDuration::Bounded>(&head.value))
        {
            if (bounded->bound > bound_max)
                bound_max = bounded->bound;
            needs_function = true;
        }
        else if (std::holds_alternative<HeadDuration::Unbounded>(head.value))
        {
            // One unbounded child makes the whole head unbounded, whatever bounds the others have.
            needs_function = true;
            unbounded = true;
        }
    }
    if (!needs_function)
        return fixed_max ? HeadDuration{HeadDuration::Fixed{*fixed_max}} : HeadDuration{HeadDuration::Zero{}};

    std::unique_ptr<HeadMaxFunction> function = new_head_function();
    std::vector<ExprId> heads;
    heads.reserve(children.size());
    for (const InstanceId& child : children)
    {
        // Zero and Fixed children are asked as well, so the maximum covers the whole list. The
        // first child that fails ends the build of the function and its source is passed on.
        base::Result<ExprId, Source> head = function->head_for_instance(child, function->position());
        if (!head)
            return base::fail(std::move(head).error());
        heads.push_back(*head);
    }
    ExprId value = heads.front();
    // A single child's value is its own maximum, so no Max node is written. The list cannot be
    // empty here, because an empty `children` returned at the top.
    if (heads.size() > 1)
        value = function->builder().let_in_body(
            f32_stream_ty(),
            element_wise<tarnel::ops::Max>(function->builder(), PrimitiveType::f32, Timing::stream, heads),
            "head_max");
    return function->finish(value, !unbounded, bound_max);
}

} // namespace corvane::build::core
