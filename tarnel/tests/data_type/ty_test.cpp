// Type trees: the leaf walk and the wire shape, whose leaves line up with the walk.

#include "tarnel/src/data_type/ty.h"

#include <gtest/gtest.h>

#include <vector>

namespace data_type_ty_test
{

using tarnel::data_type::DataType;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Ty;
using tarnel::data_type::WireShape;

// These constants cover a plain float, an integer, a bool and a two-lane vector, so a leaf listed
// out of order shows up as a different type.
const DataType f32 = DataType::primitive(PrimitiveType::f32);
const DataType i32 = DataType::primitive(PrimitiveType::i32);
const DataType boolean = DataType::primitive(PrimitiveType::bool_);
// A vector is one leaf, whatever its lane count: the Leaf case expects a single entry for this
// type, not two.
const DataType stereo = DataType::vector(PrimitiveType::f32, 2);

// Counts by recursion, so an empty tuple adds 0 and takes no place among the leaves. NestedTuple
// gives 2 for the inner tuple plus 1 for the last leaf, 3 in all.
std::size_t count_leaves(const WireShape& shape)
{
    if (shape.is_leaf())
        return 1;
    std::size_t count = 0;
    for (const WireShape& member : shape.members())
        count += count_leaves(member);
    return count;
}

TEST(TyWireShape, FollowsTheTupleNesting)
{
    struct Case
    {
        const char* name;
        Ty ty;
        WireShape shape;
        // The leaves in depth-first order, left to right, with the nesting dropped.
        std::vector<DataType> leaves;
    };
    const Case cases[] = {
        {"Leaf", Ty::leaf(stereo), WireShape::leaf(), {stereo}},
        {"EmptyTuple", Ty::tuple({}), WireShape::tuple({}), {}},
        {"NestedTuple",
         Ty::tuple({Ty::tuple({Ty::leaf(f32), Ty::leaf(i32)}), Ty::leaf(boolean)}),
         WireShape::tuple({WireShape::tuple({WireShape::leaf(), WireShape::leaf()}), WireShape::leaf()}),
         {f32, i32, boolean}},
        {"TupleOfEmptyTuples",
         Ty::tuple({Ty::tuple({}), Ty::tuple({Ty::tuple({})})}),
         WireShape::tuple({WireShape::tuple({}), WireShape::tuple({WireShape::tuple({})})}),
         {}},
        {"EmptyTupleBetweenLeaves",
         Ty::tuple({Ty::leaf(i32), Ty::tuple({}), Ty::leaf(stereo)}),
         WireShape::tuple({WireShape::leaf(), WireShape::tuple({}), WireShape::leaf()}),
         {i32, stereo}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WireShape shape = c.ty.wire_shape();
        EXPECT_EQ(shape, c.shape);
        std::vector<DataType> leaves;
        c.ty.collect_leaves(leaves);
        EXPECT_EQ(leaves, c.leaves);
        // Ties the two walks together: a mismatch here would mean that leaves can no longer be
        // paired with the shape by position.
        EXPECT_EQ(count_leaves(shape), leaves.size());
    }
}

TEST(TyCollectLeaves, AppendsAfterWhatTheListHolds)
{
    // The list starts with one entry, so a walk that cleared or overwrote it would lose stereo.
    std::vector<DataType> out = {stereo};
    Ty::tuple({Ty::leaf(boolean), Ty::tuple({Ty::leaf(f32)})}).collect_leaves(out);
    EXPECT_EQ(out, (std::vector<DataType>{stereo, boolean, f32}));
}

} // namespace data_type_ty_test
