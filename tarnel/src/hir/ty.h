#pragma once
// HIR value types: the atom of one leaf, the shape tree of tuples, the timed type of a value and the wires
// that carry it. Plain values built and read by the front end on the build's thread. A shape owns its
// members; copies are deep. Distinct from the run time's data_type::Ty.

#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/data_type/timing.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <utility>
#include <variant>
#include <vector>

namespace tarnel::hir
{

using data_type::PrimitiveType;
using data_type::Timing;

// One leaf. An absent width means one channel; it describes the same data as width 1 but is another type.
struct Atom
{
    PrimitiveType element = PrimitiveType::unit;
    std::optional<std::uint16_t> width;

    // The number of channels or lanes: the width, 1 when absent.
    constexpr std::uint32_t channel_count() const noexcept { return width ? *width : 1u; }

    friend constexpr bool operator==(const Atom&, const Atom&) noexcept = default;
};

// An atom, or a tuple: an ordered list of member shapes, nested to any depth.
class TyShape
{
public:
    TyShape(Atom atom) : node_(atom) {}
    static TyShape tuple(std::vector<TyShape> members) { return TyShape(std::move(members)); }

    bool is_atom() const noexcept { return node_.index() == 0; }
    bool is_tuple() const noexcept { return node_.index() == 1; }
    // The atom, or null for a tuple.
    const Atom* atom() const noexcept { return std::get_if<Atom>(&node_); }
    // The members, or null for an atom.
    const std::vector<TyShape>* members() const noexcept { return std::get_if<std::vector<TyShape>>(&node_); }

    friend bool operator==(const TyShape& a, const TyShape& b);

private:
    explicit TyShape(std::vector<TyShape> members) : node_(std::move(members)) {}

    std::variant<Atom, std::vector<TyShape>> node_;
};

struct LeafWire
{
    Atom atom;
    Timing timing = Timing::uniform;

    friend bool operator==(const LeafWire&, const LeafWire&) = default;
};

struct StructuredEventWire
{
    std::vector<Atom> fields;

    friend bool operator==(const StructuredEventWire&, const StructuredEventWire&) = default;
};

// One wire of a value: a leaf with the value's timing, or a whole structured event.
using WireSlot = std::variant<LeafWire, StructuredEventWire>;
using WireLayout = std::vector<WireSlot>;

// A value type: a shape with one timing for the whole value.
struct Ty
{
    TyShape shape;
    Timing timing = Timing::uniform;

    static Ty atom_type(Atom atom, Timing timing) { return Ty{TyShape(atom), timing}; }
    static Ty scalar(PrimitiveType element, Timing timing)
    {
        return atom_type(Atom{element, std::nullopt}, timing);
    }
    static Ty tuple(std::vector<TyShape> members, Timing timing)
    {
        return Ty{TyShape::tuple(std::move(members)), timing};
    }
    // The structured-event type of these fields, timing Event. Stops when no field is given, since an
    // operator port never declares an empty field list.
    static Ty structured_event(const std::vector<Atom>& fields);

    // The atom of an atom type; null for a tuple type.
    const Atom* atom() const noexcept { return shape.atom(); }
    // The atom where the type checker guaranteed one; stops otherwise.
    const Atom& expect_atom() const noexcept;
    bool is_structured_event() const noexcept { return timing == Timing::event && shape.is_tuple(); }
    bool is_event() const noexcept { return timing == Timing::event; }

    // Appends the leaves of `shape` to `out`, depth first, members left to right.
    static void collect_leaves(const TyShape& shape, std::vector<Atom>& out);
    std::vector<std::pair<Atom, Timing>> leaves_with_timing() const;
    static bool has_any_leaf(const TyShape& shape) noexcept;

    // One wire per leaf, or one wire for a structured event.
    WireLayout wire_layout() const;

    friend bool operator==(const Ty&, const Ty&) = default;
};

// Debug forms for messages and test output: "f32", "f32<1>", "(f32, (i32, bool)) Stream".
std::ostream& operator<<(std::ostream& out, const Atom& atom);
std::ostream& operator<<(std::ostream& out, const TyShape& shape);
std::ostream& operator<<(std::ostream& out, const Ty& ty);
std::ostream& operator<<(std::ostream& out, const WireSlot& slot);

} // namespace tarnel::hir
