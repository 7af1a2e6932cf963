// Neutral values of channel types.

#include "corvane/src/build/combine.h"

#include "tarnel/src/data_type/ty.h"
#include "tarnel/src/hir/builder.h"

namespace corvane::build
{

namespace
{

using tarnel::hir::Atom;
using tarnel::hir::Ty;
using tarnel::hir::TyShape;

// The run-time type tree as a HIR shape: each leaf's element and width as an atom, tuples kept.
TyShape shape_of(const tarnel::data_type::Ty& type)
{
    // Recursion ends at a leaf, which becomes one atom; the notes type instead yields a tuple of
    // four atoms in member order.
    if (type.is_leaf())
        return TyShape(Atom{type.data_type().element(), type.data_type().width()});
    std::vector<TyShape> members;
    members.reserve(type.members().size());
    for (const tarnel::data_type::Ty& member : type.members())
        members.push_back(shape_of(member));
    return TyShape::tuple(std::move(members));
}

} // namespace

Ty channel_value_type(document::data_type::ChannelType type)
{
    // The shape holds no timing, so it is added here for the whole value, not per member: notes
    // arrive as events, audio as a stream.
    return Ty{shape_of(type.to_tarnel_type()),
              type.is_notes() ? tarnel::data_type::Timing::event : tarnel::data_type::Timing::stream};
}

tarnel::hir::ExprId combine_node(document::data_type::ChannelType type, tarnel::hir::HirBuilder& builder)
{
    // Notes return here because the next line dereferences the layout untested and must see audio
    // types only.
    if (type.is_notes())
        return builder.push_expr(tarnel::hir::EmptyEvent{channel_value_type(type)});
    const std::size_t channels = *type.layout() == document::data_type::ChannelLayout::mono ? 1 : 2;
    // One zero is repeated to the width, so the literal matches the stream type of the same
    // channel type.
    return builder.push_expr(
        tarnel::hir::Literal{tarnel::data_type::ElementVec::from_elements({0.0f}).broadcast(channels)});
}

} // namespace corvane::build
