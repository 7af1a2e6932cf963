#pragma once
// How HIR values map onto MIR wires: shape trees counted in wires, value shapes and the bindings of
// variables and lowered expressions. Plain values made while one function is lowered, on the build's thread.

#include "tarnel/src/hir/ty.h"
#include "tarnel/src/mir/function.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace tarnel::hir::lower
{

using mir::ValueId;

// A value's shape counted in wires: a leaf (one wire) or an ordered list of trees.
struct ShapeTree
{
    static ShapeTree leaf() { return ShapeTree{true, {}}; }
    static ShapeTree list(std::vector<ShapeTree> members) { return ShapeTree{false, std::move(members)}; }

    bool is_leaf = true;
    std::vector<ShapeTree> members; // empty for a leaf

    friend bool operator==(const ShapeTree&, const ShapeTree&) = default;
};

// An atom is a leaf, a tuple the list of its members' trees. A structured event is a leaf as well, but
// that depends on the timing, so value_shape decides it before calling this.
ShapeTree build_shape_tree(const TyShape& shape);

struct ValueShape
{
    WireLayout layout;
    std::optional<ShapeTree> tree; // absent for several values at once
};

ValueShape value_shape(const Ty& ty);
// One type: its value_shape. Otherwise every layout concatenated, with no tree.
ValueShape values_shape(std::span<const Ty> types);
inline ValueShape values_shape(const std::vector<Ty>& types)
{
    return values_shape(std::span<const Ty>(types));
}

// What a variable or a lowered expression is bound to: one wire, a flat list of wires (several values at
// once), or a tuple of member bindings. Its wires, depth first, are in wire-layout order of its type.
class Binding
{
public:
    enum class Kind : std::uint8_t
    {
        single,
        flat,
        tuple,
    };

    static Binding single(ValueId wire) { return Binding(Kind::single, wire, {}); }
    static Binding flat(std::span<const ValueId> wires);
    static Binding tuple(std::vector<Binding> members)
    {
        return Binding(Kind::tuple, ValueId(0), std::move(members));
    }
    // Walks the tree in order, one wire per leaf from `wires` starting at `position`, which it advances.
    static Binding from_tree(const ShapeTree& tree, std::span<const ValueId> wires, std::size_t& position);

    Kind kind() const noexcept { return kind_; }
    // The wire of a Single binding.
    ValueId wire() const noexcept { return wire_; }
    // The members of a Tuple binding.
    const std::vector<Binding>& members() const noexcept { return members_; }

    // Appends the wires, depth first, members in order.
    void flatten(std::vector<ValueId>& out) const;
    std::vector<ValueId> flatten() const;

    friend bool operator==(const Binding&, const Binding&) = default;

private:
    Binding(Kind kind, ValueId wire, std::vector<Binding> members)
        : kind_(kind), wire_(wire), members_(std::move(members))
    {
    }

    // A single wire is held inline, as most bindings are one wire; a Flat binding holds its wires as Single
    // members, so that every binding is as small as one list and a variable's entry stays small.
    Kind kind_;
    ValueId wire_;
    std::vector<Binding> members_;
};

// With a tree, the tree's bindings; without one, Flat. The wire count must equal the layout's length.
Binding wires_from_flat(const ValueShape& shape, std::span<const ValueId> wires);

// The MIR type of the wire that carries a slot.
mir::PortType slot_port_type(const WireSlot& slot);

} // namespace tarnel::hir::lower
