// Constant vectors: uniformity, concatenation, repetition, broadcast, equality, indexing and ownership.

#include "tarnel/src/data_type/element_vec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace data_type_element_vec_test
{

using tarnel::data_type::ElementVec;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Scalar;

constexpr float f32_nan = std::numeric_limits<float>::quiet_NaN();

// The helpers fix the element type through their parameter, so an empty list still gives a typed
// vector: i32s({}) and f32s({}) are different values, which several cases below depend on.
ElementVec bools(std::initializer_list<bool> v)
{
    return ElementVec::from_elements(v);
}
ElementVec i32s(std::initializer_list<std::int32_t> v)
{
    return ElementVec::from_elements(v);
}
ElementVec i64s(std::initializer_list<std::int64_t> v)
{
    return ElementVec::from_elements(v);
}
ElementVec f32s(std::initializer_list<float> v)
{
    return ElementVec::from_elements(v);
}
ElementVec f64s(std::initializer_list<double> v)
{
    return ElementVec::from_elements(v);
}

// is_uniform answers with the shared element, or with nothing when the elements differ or there
// are none. Elements count as the same only if their bits are.
TEST(ElementVecIsUniform, AnswersTheCommonElementByBits)
{
    struct Case
    {
        const char* name;
        ElementVec vec;
        std::optional<Scalar> expected;
    };
    // A NaN with another payload than f32_nan. Two NaNs with equal bits are uniform, while these
    // two together are not.
    float other_nan = std::bit_cast<float>(0x7fc00001u);
    // Unit vectors have no bytes to compare, so only their count matters: three units share the
    // unit scalar, zero units share nothing. LastI32Differs puts the odd element at the end, so a
    // check that stops early would be caught.
    const Case cases[] = {
        {"EmptyI32", i32s({}), std::nullopt},
        {"UnitZero", ElementVec::unit(0), std::nullopt},
        {"UnitThree", ElementVec::unit(3), Scalar::unit()},
        {"SameBools", bools({true, true}), Scalar::boolean(true)},
        {"MixedBools", bools({true, false}), std::nullopt},
        {"SameI64", i64s({-5, -5, -5}), Scalar::i64(-5)},
        {"LastI32Differs", i32s({2, 2, 3}), std::nullopt},
        {"IdenticalNaNs", f32s({f32_nan, f32_nan}), Scalar::f32(f32_nan)},
        {"NaNsOfOtherBits", f32s({f32_nan, other_nan}), std::nullopt},
        {"ZeroAndNegativeZero", f64s({0.0, -0.0}), std::nullopt},
        {"OneElement", f64s({2.5}), Scalar::f64(2.5)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Compares two optionals: both must be empty, or both must hold scalars equal in type and
        // bits.
        EXPECT_EQ(c.vec.is_uniform(), c.expected);
    }
}

// Equality needs the same element type, the same length and the same bits, so i32 1 differs from
// i64 1, and an empty i32 vector differs from an empty f32 vector.
TEST(ElementVecEq, ComparesTypeLengthAndBits)
{
    struct Case
    {
        const char* name;
        ElementVec a;
        ElementVec b;
        bool equal;
    };
    const Case cases[] = {
        {"SameNaNBits", f32s({f32_nan, 1.0f}), f32s({f32_nan, 1.0f}), true},
        {"ZeroAgainstNegativeZero", f32s({0.0f}), f32s({-0.0f}), false},
        {"EmptyI32AgainstEmptyF32", i32s({}), f32s({}), false},
        {"UnitThreeAgainstUnitThree", ElementVec::unit(3), ElementVec::unit(3), true},
        {"UnitThreeAgainstUnitFour", ElementVec::unit(3), ElementVec::unit(4), false},
        {"SameBools", bools({true, false}), bools({true, false}), true},
        {"OtherBools", bools({true, false}), bools({true, true}), false},
        {"ShorterI64", i64s({1, 2}), i64s({1}), false},
        {"SameValueOtherType", i32s({1}), i64s({1}), false},
        {"SameF64", f64s({1.5, -2.0}), f64s({1.5, -2.0}), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.eq(c.b), c.equal);
        // Asked in both directions, so a comparison that only looks at the length or type of one
        // side fails on a row such as ShorterI64.
        EXPECT_EQ(c.b.eq(c.a), c.equal);
        // The operator must give the same answer as eq.
        EXPECT_EQ(c.a == c.b, c.equal);
    }
}

// concat has no result for an empty list, which offers no element type to give the joined vector,
// and none when the types differ, even if the part of the other type is empty. Empty parts of the
// right type add nothing.
TEST(ElementVecConcat, JoinsPartsOfOneElementType)
{
    struct Case
    {
        const char* name;
        std::vector<ElementVec> parts;
        std::optional<ElementVec> expected;
    };
    std::vector<Case> cases;
    cases.push_back({"EmptyList", {}, std::nullopt});
    cases.push_back({"MixedTypes", {i32s({1}), f32s({1.0f})}, std::nullopt});
    cases.push_back({"EmptyPartOfOtherType", {i32s({1}), f32s({})}, std::nullopt});
    // Units have no bytes to append, so joining adds the counts: 2 + 5 = 7.
    cases.push_back({"UnitCountsAdd", {ElementVec::unit(2), ElementVec::unit(5)}, ElementVec::unit(7)});
    cases.push_back({"EmptyPartsContributeNothing", {i32s({1, 2}), i32s({}), i32s({3})}, i32s({1, 2, 3})});
    cases.push_back({"LeadingEmptyPart", {f64s({}), f64s({0.5}), f64s({-0.0})}, f64s({0.5, -0.0})});
    cases.push_back({"AllEmpty", {bools({}), bools({})}, bools({})});
    cases.push_back({"Bools", {bools({true}), bools({false, true})}, bools({true, false, true})});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::optional<ElementVec> result = ElementVec::concat(c.parts);
        // Leaves the test on a mismatch, so that c.expected is dereferenced below only when it
        // holds a vector.
        ASSERT_EQ(result.has_value(), c.expected.has_value());
        if (result)
        {
            EXPECT_TRUE(result->eq(*c.expected));
        }
    }
}

// The sequence is repeated as a whole: {1, 2} three times is 1, 2, 1, 2, 1, 2 and not 1, 1, 1, 2,
// 2, 2. Zero times gives an empty vector that keeps its element type, and an empty vector stays
// empty however often it is repeated.
TEST(ElementVecRepeated, RepeatsTheWholeSequence)
{
    struct Case
    {
        const char* name;
        ElementVec vec;
        std::size_t times;
        ElementVec expected;
    };
    const Case cases[] = {
        {"I32ThreeTimes", i32s({1, 2}), 3, i32s({1, 2, 1, 2, 1, 2})},
        {"ZeroTimesKeepsType", i32s({1, 2}), 0, i32s({})},
        {"EmptyManyTimes", f32s({}), 1000, f32s({})},
        {"UnitCountMultiplies", ElementVec::unit(4), 3, ElementVec::unit(12)},
        {"BoolsTwice", bools({true, false}), 2, bools({true, false, true, false})},
        {"F64Once", f64s({-0.0, 1.0}), 1, f64s({-0.0, 1.0})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.vec.repeated(c.times).eq(c.expected));
    }
}

// broadcast takes a vector of exactly one element and returns count copies; other lengths stop the
// process, which the death tests cover. A count of zero is valid and gives an empty vector of the
// same type.
TEST(ElementVecBroadcast, CopiesTheOnlyElement)
{
    struct Case
    {
        const char* name;
        ElementVec vec;
        std::size_t count;
        ElementVec expected;
    };
    const Case cases[] = {
        {"FourTrues", bools({true}), 4, bools({true, true, true, true})},
        {"ZeroCopies", bools({true}), 0, bools({})},
        {"UnitCount", ElementVec::unit(1), 5, ElementVec::unit(5)},
        {"NaNBitsKept", f32s({f32_nan}), 2, f32s({f32_nan, f32_nan})},
        {"I64", i64s({-9}), 3, i64s({-9, -9, -9})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.vec.broadcast(c.count).eq(c.expected));
    }
}

// A vector of one element answers with that element at any index, as if it were broadcast, so
// index 7 of {5} gives 5. Longer vectors are bounded by their length: index 2 of {1, 2} gives
// nothing.
TEST(ElementVecScalarAt, BroadcastsSingleElementsAndBoundsOthers)
{
    struct Case
    {
        const char* name;
        ElementVec vec;
        std::size_t index;
        std::optional<Scalar> expected;
    };
    // Unit vectors follow the same rule by count alone: one unit answers at index 9, two units
    // answer at index 1 but not at 2, and zero units never answer.
    const Case cases[] = {
        {"SingleElementAnyIndex", i32s({5}), 7, Scalar::i32(5)},
        {"InRange", i32s({1, 2}), 1, Scalar::i32(2)},
        {"PastTheEnd", i32s({1, 2}), 2, std::nullopt},
        {"Empty", f64s({}), 0, std::nullopt},
        {"UnitInRange", ElementVec::unit(2), 1, Scalar::unit()},
        {"UnitPastTheEnd", ElementVec::unit(2), 2, std::nullopt},
        {"UnitOfOneAnyIndex", ElementVec::unit(1), 9, Scalar::unit()},
        {"UnitEmpty", ElementVec::unit(0), 0, std::nullopt},
        {"Bool", bools({false, true}), 0, Scalar::boolean(false)},
        {"F32", f32s({0.5f, -0.0f}), 1, Scalar::f32(-0.0f)},
        {"I64", i64s({3, 4}), 0, Scalar::i64(3)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.vec.scalar_at(c.index), c.expected);
    }
}

// Goes from a scalar to a vector and back. A vector of one element is also uniform, so is_uniform
// must return the very scalar it was built from.
TEST(ElementVecFromScalar, HoldsOneElementOfTheScalarsType)
{
    // One scalar per element type. NaN and -0.0 are among them because they come back equal only
    // if the bits survive; a numeric comparison would reject the first and miss a lost sign in the
    // second.
    const Scalar scalars[] = {Scalar::unit(),  Scalar::boolean(true), Scalar::i32(-4),
                              Scalar::i64(12), Scalar::f32(f32_nan),  Scalar::f64(-0.0)};
    for (const Scalar& s : scalars)
    {
        SCOPED_TRACE(debug_text(s).str());
        ElementVec v = ElementVec::from_scalar(s);
        EXPECT_EQ(v.element_type(), s.element_type());
        EXPECT_EQ(v.size(), 1u);
        EXPECT_EQ(v.scalar_at(0), s);
        EXPECT_EQ(v.is_uniform(), s);
    }
}

// A write through a copy must not reach the original, and replacing the original must not reach an
// earlier copy.
TEST(ElementVecOwnership, CopiesAreDeep)
{
    ElementVec original = i32s({1, 2, 3});
    ElementVec copy = original;
    // If the two vectors shared storage, this write would also change the original, and the next
    // check would fail.
    copy.elements_mut<std::int32_t>()[0] = 9;
    EXPECT_TRUE(original.eq(i32s({1, 2, 3})));
    EXPECT_TRUE(copy.eq(i32s({9, 2, 3})));

    ElementVec assigned = f64s({1.0});
    // Assignment changes the element type as well as the contents: the f64 vector becomes an i32
    // vector of three elements.
    assigned = original;
    original = ElementVec::unit(2);
    EXPECT_TRUE(assigned.eq(i32s({1, 2, 3})));
}

// Zero means zero bits here, so the f32 elements equal 0.0f and not -0.0f. For units there is
// nothing to fill, and only the count is set.
TEST(ElementVecOwnership, ZeroedFillsZerosOfTheType)
{
    EXPECT_TRUE(ElementVec::zeroed(PrimitiveType::f32, 2).eq(f32s({0.0f, 0.0f})));
    EXPECT_TRUE(ElementVec::zeroed(PrimitiveType::bool_, 1).eq(bools({false})));
    EXPECT_TRUE(ElementVec::zeroed(PrimitiveType::unit, 3).eq(ElementVec::unit(3)));
}

// The byte view covers exactly the elements: two i32 values give eight bytes, the second starting
// at byte 4.
TEST(ElementVecOwnership, BytesAreTheElementsInMemoryOrder)
{
    ElementVec v = i32s({1, -1});
    // Leaves the test if the length is wrong, before the lines below index into the bytes.
    ASSERT_EQ(v.bytes().size(), 8u);
    // Holds where the lowest byte is stored first, so this line expects a little-endian machine.
    // Byte 4 belongs to -1, whose bytes are all 0xff in either order.
    EXPECT_EQ(v.bytes()[0], std::byte{1});
    EXPECT_EQ(v.bytes()[4], std::byte{0xff});
    // Five units have a length of five but no bytes, so empty bytes don't imply an empty vector.
    EXPECT_TRUE(ElementVec::unit(5).bytes().empty());
}

// Vectors of up to eight bytes keep their elements in place and longer ones on the heap; copying, moving and
// assigning must carry the elements across every pairing of the two and leave a moved-from vector empty.
TEST(ElementVecOwnership, CopiesAndMovesKeepElementsOnBothSidesOfTheInlineSize)
{
    // The lengths sit on and around the limit of eight bytes: eight bools just fit in place and
    // nine don't, two i32 values fit and three don't, one i64 fits and two don't. The last two
    // samples carry no bytes at all, one with a count and one without.
    const ElementVec samples[] = {
        bools({true}),
        bools({true, false, true, true, false, false, true, true}),
        bools({true, false, true, true, false, false, true, true, true}),
        i32s({7, -7}),
        i32s({7, -7, 8}),
        i64s({-40}),
        i64s({-40, 41}),
        f32s({0.5f}),
        f64s({2.5}),
        f64s({2.5, -3.5, 4.5}),
        ElementVec::unit(4),
        i32s({}),
    };
    const std::vector<ElementVec> originals(std::begin(samples), std::end(samples));
    for (std::size_t from = 0; from < originals.size(); ++from)
    {
        SCOPED_TRACE(from);
        const ElementVec& source = originals[from];

        ElementVec copied = source;
        EXPECT_TRUE(copied.eq(source));
        // Only non-empty i32 samples can be written through elements_mut<std::int32_t> at index 0.
        // These start with 7, the value checked after the write, so a new i32 sample must start
        // with 7 too.
        if (source.element_type() == PrimitiveType::i32 && !source.empty())
        {
            copied.elements_mut<std::int32_t>()[0] = 99;
            EXPECT_FALSE(copied.eq(source));
            EXPECT_EQ(source.elements<std::int32_t>()[0], 7);
        }

        // Moves from a copy, because source is still needed for the comparison and for the later
        // pairings.
        ElementVec moving = source;
        ElementVec moved = std::move(moving);
        EXPECT_TRUE(moved.eq(source));
        // Reading a moved-from object is intended: the type promises an empty vector there, with
        // neither a count nor bytes left over. For the unit sample it's the count that must be
        // reset, since it had no bytes to begin with.
        EXPECT_TRUE(moving.empty());
        EXPECT_TRUE(moving.bytes().empty());

        // Assigns every sample over every sample, so each combination of in-place and heap storage
        // occurs in the source and in the target, including a sample over an equal one.
        for (std::size_t into = 0; into < originals.size(); ++into)
        {
            SCOPED_TRACE(into);
            // The target starts out with elements of its own, so the assignment must replace
            // existing storage rather than fill a fresh object.
            ElementVec assigned = originals[into];
            assigned = source;
            EXPECT_TRUE(assigned.eq(source));

            ElementVec move_assigned = originals[into];
            ElementVec giver = source;
            move_assigned = std::move(giver);
            EXPECT_TRUE(move_assigned.eq(source));
            EXPECT_TRUE(giver.empty());
            // A moved-from vector takes new elements again.
            giver = originals[into];
            EXPECT_TRUE(giver.eq(originals[into]));
        }

        // Self-assignment through a reference to the same object, first by move and then by copy.
        // Both must keep the elements; an assignment that releases or empties its target before
        // looking at the source would lose them.
        ElementVec self = source;
        ElementVec& alias = self;
        self = std::move(alias);
        EXPECT_TRUE(self.eq(source));
        self = alias;
        EXPECT_TRUE(self.eq(source));
    }
}

// Results built from small parts may outgrow the in-place storage and the other way round.
TEST(ElementVecOwnership, OperationsCrossTheInlineSize)
{
    // Grows from 4 bytes in place to 12 on the heap. The next line reaches exactly 8 bytes and
    // stays in place, and the one after that needs 20.
    EXPECT_TRUE(i32s({3}).repeated(3).eq(i32s({3, 3, 3})));
    EXPECT_TRUE(i32s({3}).broadcast(2).eq(i32s({3, 3})));
    EXPECT_TRUE(f32s({1.5f}).broadcast(5).eq(f32s({1.5f, 1.5f, 1.5f, 1.5f, 1.5f})));
    // Shrinks from 16 bytes of f64 to 8 bytes of f32, so a heap source gives an in-place result.
    EXPECT_TRUE(f64s({1.0, 2.0}).convert(PrimitiveType::f32)->eq(f32s({1.0f, 2.0f})));
    EXPECT_TRUE(i32s({1, 2, 3}).convert(PrimitiveType::i64)->eq(i64s({1, 2, 3})));
    const ElementVec parts[] = {i64s({5}), i64s({6})};
    // Each part fits in place with 8 bytes, but the joined vector needs 16.
    EXPECT_TRUE(ElementVec::concat(parts)->eq(i64s({5, 6})));
    EXPECT_TRUE(ElementVec::zeroed(PrimitiveType::f64, 3).eq(f64s({0.0, 0.0, 0.0})));
    EXPECT_TRUE(ElementVec::zeroed(PrimitiveType::i64, 1).eq(i64s({0})));
}

} // namespace data_type_element_vec_test
