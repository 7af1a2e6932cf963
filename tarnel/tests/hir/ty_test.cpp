// Tests of HIR value types: equality, leaf order and wire layouts.

#include "tarnel/src/hir/ty.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarnel::hir
{
namespace hir_ty_test
{

constexpr PrimitiveType f32 = PrimitiveType::f32;
constexpr PrimitiveType i32 = PrimitiveType::i32;
constexpr PrimitiveType i64 = PrimitiveType::i64;
constexpr PrimitiveType boolean = PrimitiveType::bool_;

// Leaving out the width gives an atom with an absent width, which the type system keeps apart from
// a width of one.
Atom atom(PrimitiveType element, std::optional<std::uint16_t> width = std::nullopt)
{
    return Atom{element, width};
}

// (F32, (I32, Bool)) with the given timing.
Ty nested_tuple(Timing timing)
{
    // Members are shapes and carry no timing; the one timing given here applies to the whole tuple
    // and so to each of its leaves.
    return Ty::tuple({TyShape(atom(f32)), TyShape::tuple({TyShape(atom(i32)), TyShape(atom(boolean))})},
                     timing);
}

TEST(HirTy, AbsentWidthDiffersFromWidthOne)
{
    // A missing width and a width of one must not be merged, even though both hold a single
    // element.
    EXPECT_NE(Ty::atom_type(atom(f32), Timing::uniform), Ty::atom_type(atom(f32, 1), Timing::uniform));
    EXPECT_EQ(Ty::atom_type(atom(f32, 1), Timing::uniform), Ty::atom_type(atom(f32, 1), Timing::uniform));
    EXPECT_NE(Ty::atom_type(atom(f32, 2), Timing::uniform), Ty::atom_type(atom(f32, 3), Timing::uniform));
    EXPECT_NE(Ty::atom_type(atom(f32), Timing::uniform), Ty::atom_type(atom(i32), Timing::uniform));
}

TEST(HirTy, EqualityIsStructural)
{
    EXPECT_EQ(nested_tuple(Timing::stream), nested_tuple(Timing::stream));
    EXPECT_NE(nested_tuple(Timing::stream), nested_tuple(Timing::uniform));
    // An atom never equals a one-member tuple of it.
    EXPECT_NE(TyShape(atom(f32)), TyShape::tuple({TyShape(atom(f32))}));
    EXPECT_NE(TyShape::tuple({TyShape(atom(f32))}), TyShape::tuple({TyShape(atom(f32)), TyShape(atom(f32))}));
    EXPECT_NE(TyShape::tuple({TyShape(atom(f32)), TyShape(atom(i32))}),
              TyShape::tuple({TyShape(atom(i32)), TyShape(atom(f32))}));
    EXPECT_EQ(TyShape::tuple({}), TyShape::tuple({}));
}

TEST(HirTy, CopyIsDeep)
{
    Ty original = nested_tuple(Timing::stream);
    Ty copy = original;
    // Replacing the original with a plain i64 must leave the nested members of the copy as they
    // were.
    original = Ty::scalar(i64, Timing::uniform);
    EXPECT_EQ(copy, nested_tuple(Timing::stream));
}

TEST(HirTy, NestedTupleLeavesAndWiresInLeafOrder)
{
    const Ty ty = nested_tuple(Timing::stream);
    std::vector<Atom> leaves;
    // Leaves are collected depth first and left to right, so the inner tuple's i32 and bool follow
    // the f32 and the nesting disappears.
    Ty::collect_leaves(ty.shape, leaves);
    EXPECT_EQ(leaves, (std::vector<Atom>{atom(f32), atom(i32), atom(boolean)}));

    const std::vector<std::pair<Atom, Timing>> timed = ty.leaves_with_timing();
    ASSERT_EQ(timed.size(), 3u);
    // The last leaf sits in the inner tuple, so its timing shows that the outer timing reaches
    // every depth.
    EXPECT_EQ(timed[2], std::make_pair(atom(boolean), Timing::stream));

    EXPECT_EQ(ty.wire_layout(),
              (WireLayout{LeafWire{atom(f32), Timing::stream}, LeafWire{atom(i32), Timing::stream},
                          LeafWire{atom(boolean), Timing::stream}}));
}

TEST(HirTy, StructuredEventTakesOneWire)
{
    const Ty event = Ty::structured_event({atom(f32), atom(i64, 4)});
    EXPECT_TRUE(event.is_structured_event());
    EXPECT_EQ(event.timing, Timing::event);
    // Both fields share one wire, which lists their atoms and needs no timing of its own, as it
    // can only be an event.
    EXPECT_EQ(event.wire_layout(), (WireLayout{StructuredEventWire{{atom(f32), atom(i64, 4)}}}));

    // The same two fields under uniform timing take two wires: it is the event timing that packs a
    // tuple into one.
    const Ty uniform = Ty::tuple({TyShape(atom(f32)), TyShape(atom(i64, 4))}, Timing::uniform);
    EXPECT_FALSE(uniform.is_structured_event());
    EXPECT_EQ(uniform.wire_layout(),
              (WireLayout{LeafWire{atom(f32), Timing::uniform}, LeafWire{atom(i64, 4), Timing::uniform}}));

    // An event of a single atom is no structured event and keeps the ordinary leaf wire, with its
    // timing beside it.
    const Ty atom_event = Ty::atom_type(atom(f32, 2), Timing::event);
    EXPECT_FALSE(atom_event.is_structured_event());
    EXPECT_EQ(atom_event.wire_layout(), (WireLayout{LeafWire{atom(f32, 2), Timing::event}}));
}

TEST(HirTy, EmptyTuplesHaveNoLeaf)
{
    EXPECT_TRUE(Ty::has_any_leaf(TyShape(atom(f32))));
    EXPECT_FALSE(Ty::has_any_leaf(TyShape::tuple({})));
    // The search goes through nested tuples: a tuple that holds only an empty tuple still has no
    // leaf, while one atom anywhere is enough.
    EXPECT_FALSE(Ty::has_any_leaf(TyShape::tuple({TyShape::tuple({})})));
    EXPECT_TRUE(Ty::has_any_leaf(TyShape::tuple({TyShape::tuple({}), TyShape(atom(i32))})));
    // No leaves means no wires, so a uniform empty tuple is allowed and has an empty layout.
    EXPECT_TRUE(Ty::tuple({}, Timing::uniform).wire_layout().empty());
}

TEST(HirTy, AtomAccessor)
{
    EXPECT_EQ(*Ty::atom_type(atom(f32, 2), Timing::stream).atom(), atom(f32, 2));
    // On a tuple, atom() answers with null, whereas expect_atom() stops the program, so the latter
    // suits only callers that already know the type is an atom.
    EXPECT_EQ(nested_tuple(Timing::uniform).atom(), nullptr);
    EXPECT_EQ(Ty::scalar(i32, Timing::uniform).expect_atom(), atom(i32));
}

TEST(HirTy, DebugForm)
{
    std::ostringstream out;
    // A width of one prints as f32<1> and an absent width as plain f32, so the printed form keeps
    // the two apart as equality does.
    out << nested_tuple(Timing::stream) << " | " << Ty::atom_type(atom(f32, 1), Timing::uniform);
    EXPECT_EQ(out.str(), "(f32, (i32, bool)) Stream | f32<1> Uniform");
}

struct StopCase
{
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and must build
    // their types themselves.
    void (*stop)();
    const char* expected;
};

// An empty field list and an event tuple whose only member is empty stop with different messages,
// so the rows are not interchangeable. The patterns are anchored at the start and end in a
// newline, to match a whole line.
const StopCase stop_cases[] = {
    {"ZeroWidthStructuredEventField",
     [] {
         (void)Ty::structured_event({atom(f32), atom(i32, 0)}).wire_layout();
     },
     "^structured event leaves must be one or more types of at least one lane\n"},
    {"StructuredEventWithoutLeaves",
     [] { (void)Ty::tuple({TyShape::tuple({})}, Timing::event).wire_layout(); },
     "^structured event leaves must be one or more types of at least one lane\n"},
    {"EmptyFieldList", [] { (void)Ty::structured_event({}); }, "^a tuple type must have at least one leaf\n"},
    {"AtomOfTuple", [] { (void)nested_tuple(Timing::uniform).expect_atom(); },
     "^value-type is not an atom\n"},
};

TEST(HirTyDeathTest, StopsOnBrokenGuarantees)
{
    for (const StopCase& c : stop_cases)
    {
        SCOPED_TRACE(c.name);
        // The statement runs in a child process, so one stop does not end the loop over the
        // remaining cases.
        EXPECT_DEATH(c.stop(), c.expected);
    }
}

} // namespace hir_ty_test
} // namespace tarnel::hir
