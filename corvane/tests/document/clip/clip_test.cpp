// A clip's own inputs: order and records kept in step through inserts, removals and moves; the value of the
// input at a position as a Tarnel scalar; and an instance's default input bindings.

#include "corvane/src/document/clip/clip.h"

#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace document_clip_clip_test
{

using namespace corvane::document;
using namespace corvane::document::clip;
using corvane_test::id_of;
using tarnel::data_type::Scalar;
using Settings = inputs::InputSettings;

// A null name leaves the optional empty, which is not the same as a name with no characters. The
// description starts out empty, so a test that changes it can tell its edit from the starting
// state.
inputs::Input input_of(Settings settings, const char* name = nullptr)
{
    inputs::Input input{std::nullopt, "", std::move(settings)};
    if (name != nullptr)
        input.name = name;
    return input;
}

class ClipInputsEdits : public ::testing::Test
{
protected:
    // Inputs listed a (bool), b (integer), c (decimal), inserted out of order.
    void SetUp() override
    {
        // The index given is a position in the list as it stands at that call. After a at 0 and c
        // at 1 the list is a, c; b at 1 then pushes c to 2, giving a, b, c. Only a gets a name.
        clip.insert_input_at(a, input_of({Settings::Bool{true}}, "switch"), 0);
        clip.insert_input_at(c, input_of({Settings::Decimal{0.1f, 0.0f, 1.0f, false}}), 1);
        clip.insert_input_at(b, input_of({Settings::Integer{3, 0, 10, true}}), 1);
    }

    const ClipInputId a = id_of<ClipInputId>(0xa1);
    const ClipInputId b = id_of<ClipInputId>(0xb2);
    const ClipInputId c = id_of<ClipInputId>(0xc3);
    // GoogleTest builds a new fixture object for each test, so edits to this clip, even ones that
    // break its invariants, do not reach the next test.
    Clip clip = Clip::create(std::nullopt, core::AnyClipCore(core::sequence::SequenceCore{}));
};

TEST_F(ClipInputsEdits, InsertListsIdsAtTheirIndex)
{
    EXPECT_EQ(clip.inputs.order, (std::vector<ClipInputId>{a, b, c}));
    EXPECT_EQ(clip.inputs.records.size(), 3u);
    ASSERT_NE(clip.input_entry(a), nullptr);
    EXPECT_EQ(clip.input_entry(a)->name, "switch");
    EXPECT_EQ(clip.input_entry(id_of<ClipInputId>(0x01)), nullptr);

    // The look-up on a mutable clip points at the live record, not at a copy, so the edit must
    // show when the same record is read through the const overload.
    clip.input_entry(b)->description = "edited";
    EXPECT_EQ(std::as_const(clip).input_entry(b)->description, "edited");
}

TEST_F(ClipInputsEdits, RemoveThenReinsertRestoresTheOrder)
{
    const std::size_t positions[] = {0, 1, 2};
    const ClipInputId ids[] = {a, b, c};
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        // The copy is the reference for the undo check. Each pass must end with the clip equal to
        // it, or the positions expected for the next identifier would no longer hold.
        const Clip before = clip;
        auto removed = clip.remove_input(ids[i]);
        ASSERT_TRUE(removed.has_value());
        EXPECT_EQ(removed->second, positions[i]);
        EXPECT_EQ(removed->first, *before.input_entry(ids[i]));
        EXPECT_EQ(clip.input_entry(ids[i]), nullptr);
        EXPECT_EQ(clip.inputs.order.size(), 2u);
        // The removed record and its old position are all that is needed to undo the removal. For
        // b that is index 1, which puts it back between a and c.
        clip.insert_input_at(ids[i], std::move(removed->first), removed->second);
        EXPECT_EQ(clip, before);
    }

    const Clip before = clip;
    EXPECT_EQ(clip.remove_input(id_of<ClipInputId>(0x01)), std::nullopt);
    EXPECT_EQ(clip, before);
}

// An id the clip already has, listed with its record or listed alone, is refused and changes nothing.
TEST_F(ClipInputsEdits, InsertRefusesAnIdTheClipHas)
{
    const Clip before = clip;
    // Front, middle and end of a three-entry list: the refusal must not depend on where the input
    // would have gone.
    for (std::size_t index : {0u, 2u, 3u})
    {
        SCOPED_TRACE(index);
        EXPECT_FALSE(clip.insert_input_at(b, input_of({Settings::Bool{false}}, "again"), index));
        EXPECT_EQ(clip, before);
    }
    // Only the record goes; c stays in the order. This builds the listed-alone state by hand,
    // which the clip's own edits would not leave behind.
    clip.inputs.records.erase(c);
    const Clip unrecorded = clip;
    EXPECT_FALSE(clip.insert_input_at(c, input_of({Settings::Bool{false}}), 0));
    EXPECT_EQ(clip, unrecorded);
    // Index 3 is the end of the order, which still lists three identifiers although only two
    // records are left. The bound therefore comes from the order, not from the record count.
    EXPECT_TRUE(clip.insert_input_at(id_of<ClipInputId>(0x01), input_of({Settings::Bool{false}}), 3));
    EXPECT_EQ(clip.inputs.order, (std::vector<ClipInputId>{a, b, c, id_of<ClipInputId>(0x01)}));
}

TEST_F(ClipInputsEdits, MoveReportsThePositionAndMovesBack)
{
    for (const ClipInputId& id : {a, b, c})
        for (std::size_t to = 0; to < 3; ++to)
        {
            SCOPED_TRACE(id.to_string() + " to " + std::to_string(to));
            const Clip before = clip;
            // The returned position is where the input was before the move, so handing it to a
            // second move undoes the first. A move to the input's own position still reports that
            // position and changes nothing.
            std::optional<std::size_t> from = clip.move_input(id, to);
            ASSERT_TRUE(from.has_value());
            EXPECT_EQ(clip.inputs.order[to], id);
            EXPECT_EQ(clip.inputs.records, before.inputs.records);
            EXPECT_EQ(clip.move_input(id, *from), to);
            EXPECT_EQ(clip, before);
        }

    // The index counts positions of the order the move ends in.
    EXPECT_EQ(clip.move_input(c, 0), 2u);
    EXPECT_EQ(clip.inputs.order, (std::vector<ClipInputId>{c, a, b}));
    // Taking c out of c, a, b leaves a, b, and index 2 is then the end of that list, so c lands
    // last.
    EXPECT_EQ(clip.move_input(c, 2), 0u);
    EXPECT_EQ(clip.inputs.order, (std::vector<ClipInputId>{a, b, c}));

    // An unknown id is not looked at further, even with an index past the end.
    const Clip before = clip;
    EXPECT_EQ(clip.move_input(id_of<ClipInputId>(0x01), 9), std::nullopt);
    EXPECT_EQ(clip, before);
}

// A position counts along the order: 0 is the bool, 1 the integer, 2 the decimal, and 3 is past
// the end. The value's kind must match the input's exactly, with no conversion, so integer 1 is
// not taken for true nor 7.0 for 7. The range is not applied either: -7 passes through an integer
// input set up with 0 and 10.
TEST_F(ClipInputsEdits, ValueAtPositionFollowsTheInputKind)
{
    struct Case
    {
        std::size_t position;
        ScalarValue value;
        std::optional<Scalar> expected;
    };
    const Case cases[] = {
        {0, ScalarValue::boolean(true), Scalar::boolean(true)},
        {0, ScalarValue::boolean(false), Scalar::boolean(false)},
        {0, ScalarValue::integer(1), std::nullopt},
        {1, ScalarValue::integer(-7), Scalar::i32(-7)},
        {1, ScalarValue::decimal(7.0f), std::nullopt},
        {2, ScalarValue::decimal(0.75f), Scalar::f32(0.75f)},
        {2, ScalarValue::integer(1), std::nullopt},
        {2, ScalarValue::boolean(true), std::nullopt},
        {3, ScalarValue::boolean(true), std::nullopt},
        {3, ScalarValue::decimal(0.75f), std::nullopt},
    };
    // Inside this loop c is the case and hides the fixture's identifier of the same name.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.position << " " << static_cast<int>(c.value.kind()));
        EXPECT_EQ(clip.input_value_at(c.position, c.value), c.expected);
    }
}

TEST_F(ClipInputsEdits, InputIndexBindsDefaultsAndTheHandedTempo)
{
    using io::InputBinding;
    const InstanceId instance = id_of<InstanceId>(0x1e);
    // A bool input binds to its plain default, while a number binds to a path naming the instance
    // and input, with the default given twice. The tempo argument is bound the same way under the
    // instance's context, apart from the map of inputs.
    const InputIndex index = clip.input_index(instance, 140.5f);

    const InputIndex expected{
        {
            {a, InputBinding{InputBinding::Bool{true}}},
            {b,
             InputBinding{InputBinding::Number{InputPath{InputPath::InstanceInput{instance, b}}, 3.0, 3.0}}},
            // The decimal default widened, not re-read as a double.
            {c, InputBinding{InputBinding::Number{InputPath{InputPath::InstanceInput{instance, c}},
                                                  static_cast<double>(0.1f), static_cast<double>(0.1f)}}},
        },
        InputBinding{InputBinding::Number{
            InputPath{InputPath::InstanceContext{instance, context::ContextKind::tempo}}, 140.5, 140.5}},
    };
    EXPECT_EQ(index, expected);

    const Clip empty = Clip::create(std::nullopt, core::AnyClipCore(core::sequence::SequenceCore{}));
    EXPECT_TRUE(empty.input_index(instance, 90.0f).inputs.empty());
}

} // namespace document_clip_clip_test
