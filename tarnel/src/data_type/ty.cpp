// The leaf walk and wire shape of run-time type trees. Control side only (the front end's lowering).

#include "tarnel/src/data_type/ty.h"

#include "base/src/stop.h"
#include "tarnel/src/data_type/messages.h"

namespace tarnel::data_type
{

const DataType& Ty::data_type() const noexcept
{
    if (!is_leaf_)
        base::fatal_stop(messages::tuple_has_no_data_type);
    return leaf_;
}

void Ty::collect_leaves(std::vector<DataType>& out) const
{
    if (is_leaf_)
    {
        out.push_back(leaf_);
        return;
    }
    for (const Ty& member : members_)
        member.collect_leaves(out);
}

WireShape Ty::wire_shape() const
{
    if (is_leaf_)
        return WireShape::leaf();
    std::vector<WireShape> shapes;
    shapes.reserve(members_.size());
    for (const Ty& member : members_)
        shapes.push_back(member.wire_shape());
    return WireShape::tuple(std::move(shapes));
}

} // namespace tarnel::data_type
