// HIR value types: leaf order, equality and wire layout. Build thread only.

#include "tarnel/src/hir/ty.h"

#include "base/src/stop.h"
#include "tarnel/src/hir/messages.h"

namespace tarnel::hir
{

// Compares HIR types, flattens their shapes into leaves, lays the leaves out as wires and prints
// the results. collect_leaves walks a shape depth first, and both leaves_with_timing and
// wire_layout build on it, so they agree on leaf order. Timing belongs to the whole type, so every
// leaf of a type gets the same one. wire_layout settles how many wires a value takes: one per
// leaf, or a single one for a structured event.
bool operator==(const TyShape& a, const TyShape& b)
{
    // Defaulted variant equality would do the same; spelled out so that an atom never meets a tuple.
    if (const Atom* left = a.atom())
    {
        const Atom* right = b.atom();
        return right != nullptr && *left == *right;
    }
    const std::vector<TyShape>* right = b.members();
    // `a` is a tuple by now, so its member list exists. Comparing the vectors checks their lengths
    // and then calls this operator again for each pair of members.
    return right != nullptr && *a.members() == *right;
}

Ty Ty::structured_event(const std::vector<Atom>& fields)
{
    std::vector<TyShape> members;
    members.reserve(fields.size());
    for (const Atom& field : fields)
        members.emplace_back(field);
    Ty ty = tuple(std::move(members), Timing::event);
    // Stops on an empty field list. Field widths are not looked at here; wire_layout checks them.
    base::check(has_any_leaf(ty.shape), messages::tuple_needs_a_leaf);
    return ty;
}

const Atom& Ty::expect_atom() const noexcept
{
    const Atom* found = atom();
    if (found == nullptr)
        base::fatal_stop(messages::not_an_atom);
    return *found;
}

void Ty::collect_leaves(const TyShape& shape, std::vector<Atom>& out)
{
    if (const Atom* atom = shape.atom())
    {
        out.push_back(*atom);
        return;
    }
    for (const TyShape& member : *shape.members())
        collect_leaves(member, out);
}

std::vector<std::pair<Atom, Timing>> Ty::leaves_with_timing() const
{
    std::vector<Atom> leaves;
    collect_leaves(shape, leaves);
    std::vector<std::pair<Atom, Timing>> result;
    result.reserve(leaves.size());
    for (const Atom& leaf : leaves)
        result.emplace_back(leaf, timing);
    return result;
}

// Looks through nesting, so a tuple made only of empty tuples, such as ((), ()), still has no
// leaf.
bool Ty::has_any_leaf(const TyShape& shape) noexcept
{
    if (shape.is_atom())
        return true;
    for (const TyShape& member : *shape.members())
        if (has_any_leaf(member))
            return true;
    return false;
}

WireLayout Ty::wire_layout() const
{
    std::vector<Atom> leaves;
    collect_leaves(shape, leaves);
    WireLayout layout;
    if (is_structured_event())
    {
        bool usable = !leaves.empty();
        // A leaf without a width passes, since an empty optional does not equal 0; only an
        // explicit width of zero fails.
        for (const Atom& leaf : leaves)
            usable = usable && leaf.width != std::uint16_t{0};
        base::check(usable, messages::structured_event_leaves);
        // All fields share this one slot: two fields give a layout of length 1, while the
        // leaf-by-leaf path below would give 2.
        layout.emplace_back(StructuredEventWire{std::move(leaves)});
        return layout;
    }
    layout.reserve(leaves.size());
    for (const Atom& leaf : leaves)
        layout.emplace_back(LeafWire{leaf, timing});
    return layout;
}

std::ostream& operator<<(std::ostream& out, const Atom& atom)
{
    out << data_type::text(atom.element);
    if (atom.width)
        out << '<' << *atom.width << '>';
    return out;
}

std::ostream& operator<<(std::ostream& out, const TyShape& shape)
{
    if (const Atom* atom = shape.atom())
        return out << *atom;
    out << '(';
    // Empty for the first member only, so two members print as (a, b) and an empty tuple as ().
    const char* separator = "";
    for (const TyShape& member : *shape.members())
    {
        out << separator << member;
        separator = ", ";
    }
    return out << ')';
}

std::ostream& operator<<(std::ostream& out, const Ty& ty)
{
    return out << ty.shape << ' ' << data_type::debug_text(ty.timing);
}

std::ostream& operator<<(std::ostream& out, const WireSlot& slot)
{
    if (const LeafWire* leaf = std::get_if<LeafWire>(&slot))
        return out << leaf->atom << ' ' << data_type::debug_text(leaf->timing);
    out << '{';
    const char* separator = "";
    for (const Atom& field : std::get<StructuredEventWire>(slot).fields)
    {
        out << separator << field;
        separator = ", ";
    }
    // The slot stores no timing of its own, so the word is written out here.
    return out << "} Event";
}

} // namespace tarnel::hir
