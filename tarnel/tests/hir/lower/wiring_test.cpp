// Tests of shape trees, value shapes and bindings: rebuilding a binding from flat wires and back.

#include "tarnel/src/hir/lower/wiring.h"

#include "tarnel/src/mir/print.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarnel::hir::lower
{
namespace hir_lower_wiring_test
{

using P = PrimitiveType;

Atom scalar(P element)
{
    return Atom{element, std::nullopt};
}

// Wire ids are given as plain numbers, so a test can pick ids that differ from their positions, as
// ids({4, 5, 6}) does.
std::vector<ValueId> ids(std::initializer_list<std::uint32_t> values)
{
    std::vector<ValueId> out;
    for (std::uint32_t v : values)
        out.emplace_back(v);
    return out;
}

// (f32, (i32, bool)) with the given timing.
Ty nested(Timing timing)
{
    return Ty::tuple({scalar(P::f32), TyShape::tuple({scalar(P::i32), scalar(P::bool_)})}, timing);
}

TEST(Wiring, NestedTupleBindsTreeAndFlattensBack)
{
    const std::vector<ValueId> wires = ids({4, 5, 6});
    // Wires go to leaves from left to right: 4 to the f32, 5 to the i32 and 6 to the bool.
    // Starting at 4 tells an id that was carried through apart from one made from its position.
    const Binding binding = wires_from_flat(value_shape(nested(Timing::uniform)), wires);
    const Binding expected =
        Binding::tuple({Binding::single(ValueId(4)),
                        Binding::tuple({Binding::single(ValueId(5)), Binding::single(ValueId(6))})});
    EXPECT_EQ(binding, expected);
    EXPECT_EQ(binding.flatten(), wires);
}

TEST(Wiring, SeveralTypesBindFlatWithoutTree)
{
    const ValueShape shape = values_shape({Ty::scalar(P::f32, Timing::stream), nested(Timing::uniform)});
    EXPECT_FALSE(shape.tree.has_value());
    // One leaf from the scalar and three from the nested tuple make four wires.
    EXPECT_EQ(shape.layout.size(), 4u);
    EXPECT_EQ(wires_from_flat(shape, ids({1, 2, 3, 4})), Binding::flat(ids({1, 2, 3, 4})));
}

TEST(Wiring, StructuredEventIsOneLeafAndOneWire)
{
    // The two fields travel together on one wire, unlike the members of a uniform tuple, which
    // take a wire each.
    const Ty event = Ty::structured_event({scalar(P::f32), Atom{P::i64, 4}});
    const ValueShape shape = value_shape(event);
    ASSERT_TRUE(shape.tree.has_value());
    EXPECT_TRUE(shape.tree->is_leaf);
    EXPECT_EQ(wires_from_flat(shape, ids({9})), Binding::single(ValueId(9)));
    EXPECT_EQ(mir::print_port_type(slot_port_type(shape.layout.front())), "{f32, i64<4>} event");
}

TEST(Wiring, SlotPortTypeKeepsWidthAndTiming)
{
    // Width and timing must both survive the conversion; the bool below has an absent width, which
    // prints without angle brackets.
    EXPECT_EQ(mir::print_port_type(slot_port_type(LeafWire{Atom{P::f32, 2}, Timing::stream})),
              "f32<2> stream");
    EXPECT_EQ(mir::print_port_type(slot_port_type(LeafWire{scalar(P::bool_), Timing::uniform})),
              "bool uniform");
}

TEST(Wiring, ShapeTreeOfNestedTupleMirrorsMembers)
{
    const ShapeTree tree = build_shape_tree(nested(Timing::uniform).shape);
    const ShapeTree expected =
        ShapeTree::list({ShapeTree::leaf(), ShapeTree::list({ShapeTree::leaf(), ShapeTree::leaf()})});
    EXPECT_EQ(tree, expected);
    // A tuple with no members is still a list, just an empty one, and does not turn into a leaf.
    EXPECT_EQ(build_shape_tree(TyShape::tuple({})), ShapeTree::list({}));
}

TEST(WiringDeathTest, StopsOnWireCountMismatch)
{
    const std::vector<ValueId> two = ids({1, 2});
    const std::vector<ValueId> none;
    // With no wires at all, even the first leaf at position zero has nothing to take.
    std::size_t position = 0;
    struct Case
    {
        const char* name;
        std::function<void()> stop;
        const char* expected;
    };
    // The first row passes two wires to a layout of three leaves, hence left 2 and right 3 in its
    // message.
    const Case cases[] = {
        {"flat count", [&] { (void)wires_from_flat(value_shape(nested(Timing::uniform)), two); },
         "assertion `left == right` failed: flat wire count must match the wire layout\n  left: 2\n right: "
         "3"},
        {"leaf without wire", [&] { (void)Binding::from_tree(ShapeTree::leaf(), none, position); },
         "one wire per leaf"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), c.expected);
    }
}

} // namespace hir_lower_wiring_test
} // namespace tarnel::hir::lower
