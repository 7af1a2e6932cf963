// Shape trees, value shapes and bindings. Build thread only.

#include "tarnel/src/hir/lower/wiring.h"

#include "base/src/stop.h"
#include "tarnel/src/hir/lower/messages.h"

namespace tarnel::hir::lower
{

// Maps types to wires and wires back to bindings. value_shape pairs a type's wire layout with a
// tree that has one leaf per wire; wires_from_flat uses that tree to rebuild nested bindings from
// a flat list, and flatten turns them back into the list. Several types at once have a layout but
// no tree, so their wires stay a flat binding. Layout, tree and flatten must all go depth first
// with members in order, or wires would land on the wrong members.
ShapeTree build_shape_tree(const TyShape& shape)
{
    const std::vector<TyShape>* members = shape.members();
    if (members == nullptr)
        return ShapeTree::leaf();
    std::vector<ShapeTree> trees;
    trees.reserve(members->size());
    for (const TyShape& member : *members)
        trees.push_back(build_shape_tree(member));
    return ShapeTree::list(std::move(trees));
}

ValueShape value_shape(const Ty& ty)
{
    // wire_layout packs a structured event into one slot. A tree built from the shape of a
    // two-field event would have two leaves for that one wire.
    ShapeTree tree = ty.is_structured_event() ? ShapeTree::leaf() : build_shape_tree(ty.shape);
    return ValueShape{ty.wire_layout(), std::move(tree)};
}

ValueShape values_shape(std::span<const Ty> types)
{
    if (types.size() == 1)
        return value_shape(types.front());
    ValueShape shape;
    shape.layout.reserve(types.size());
    for (const Ty& ty : types)
    {
        // An atom is one wire of its own timing; only tuples need their leaves collected.
        if (const Atom* atom = ty.atom())
        {
            shape.layout.emplace_back(LeafWire{*atom, ty.timing});
            continue;
        }
        WireLayout layout = ty.wire_layout();
        shape.layout.insert(shape.layout.end(), layout.begin(), layout.end());
    }
    return shape;
}

Binding Binding::from_tree(const ShapeTree& tree, std::span<const ValueId> wires, std::size_t& position)
{
    if (tree.is_leaf)
    {
        base::check(position < wires.size(), messages::one_wire_per_leaf);
        // The whole recursion shares `position`. For a tree (leaf, (leaf, leaf)) and wires 4, 5, 6
        // it runs from 0 to 3 and gives (4, (5, 6)).
        return single(wires[position++]);
    }
    std::vector<Binding> members;
    members.reserve(tree.members.size());
    for (const ShapeTree& member : tree.members)
        members.push_back(from_tree(member, wires, position));
    return tuple(std::move(members));
}

Binding Binding::flat(std::span<const ValueId> wires)
{
    std::vector<Binding> members;
    members.reserve(wires.size());
    for (ValueId wire : wires)
        members.push_back(single(wire));
    // The wire is a filler that flatten does not read. tuple() uses the same constant, as the
    // defaulted equality compares this field too.
    return Binding(Kind::flat, ValueId(0), std::move(members));
}

void Binding::flatten(std::vector<ValueId>& out) const
{
    if (kind_ == Kind::single)
    {
        out.push_back(wire_);
        return;
    }
    for (const Binding& member : members_)
        member.flatten(out);
}

std::vector<ValueId> Binding::flatten() const
{
    std::vector<ValueId> out;
    flatten(out);
    return out;
}

Binding wires_from_flat(const ValueShape& shape, std::span<const ValueId> wires)
{
    // Checked here because from_tree notices only a shortage; surplus wires would be dropped
    // silently.
    if (wires.size() != shape.layout.size())
        base::fatal_stopf(messages::flat_wire_count, wires.size(), shape.layout.size());
    if (!shape.tree)
        return Binding::flat(wires);
    std::size_t position = 0;
    return Binding::from_tree(*shape.tree, wires, position);
}

mir::PortType slot_port_type(const WireSlot& slot)
{
    if (const LeafWire* leaf = std::get_if<LeafWire>(&slot))
        return ops::AtomType{leaf->atom.element, leaf->atom.width, leaf->timing};
    std::vector<ops::FieldType> fields;
    for (const Atom& field : std::get<StructuredEventWire>(slot).fields)
        fields.push_back(ops::FieldType{field.element, field.width});
    return mir::PortType::structured(std::move(fields));
}

} // namespace tarnel::hir::lower
