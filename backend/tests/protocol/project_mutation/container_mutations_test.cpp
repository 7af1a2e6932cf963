/*
 * Checks how the JSON bodies of edits to sequences, choices, stacks and loops are read into typed
 * structs. The first three kinds share the same insert, remove and move shapes, so one template
 * builds the samples for all of them and hands them to the shared case runner; mode changes and
 * the loop's child replacement are listed by hand. The remaining tests look closely at the index
 * range and at how the mode readers' leniency and errors show through the mutation reader.
 */
#include "backend/src/protocol/project_mutation/container_mutations.h"

#include "backend/tests/protocol/support/mutation_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace protocol_project_mutation_container_mutations_test
{

using backend::protocol::project_mutation::ChoiceInsertOption;
using backend::protocol::project_mutation::ChoiceMoveOption;
using backend::protocol::project_mutation::ChoiceRemoveOption;
using backend::protocol::project_mutation::ChoiceSetMode;
using backend::protocol::project_mutation::LoopReplaceChild;
using backend::protocol::project_mutation::LoopSetMode;
using backend::protocol::project_mutation::read_mutation_body;
using backend::protocol::project_mutation::SequenceInsertStage;
using backend::protocol::project_mutation::SequenceMoveStage;
using backend::protocol::project_mutation::SequenceRemoveStage;
using backend::protocol::project_mutation::StackInsertLayer;
using backend::protocol::project_mutation::StackMoveLayer;
using backend::protocol::project_mutation::StackRemoveLayer;
using backend::protocol::request::ChoiceMode;
using backend_test::as_written;
using backend_test::error_of;
using backend_test::expect_mutation_cases;
using backend_test::id_of;
using backend_test::quoted;
using backend_test::VariantSample;
using base::json::Value;
using corvane::document::clip::core::loop::LoopMode;

// The container and the clip it gains are told apart, so that a table that swapped them would show.
constexpr std::string_view container_text = "5e9c0c3a-0000-4000-8000-000000000006";
constexpr std::string_view clip_text = "c1a1b2c3-0000-4000-8000-000000000001";
constexpr std::string_view instance_text = "17257a3c-0000-4000-8000-000000000007";
// Container and clip have the same C++ type, so the compiler cannot catch one being used for the
// other; only their different values can.
const auto container = id_of<corvane::document::ClipId>(container_text);
const auto clip = id_of<corvane::document::ClipId>(clip_text);
const auto instance = id_of<corvane::document::InstanceId>(instance_text);

// Builds the phrase errors use for a variant: "ChoiceSetMode" and 2 give "struct variant
// ProjectMutation::ChoiceSetMode with 2 elements". The count has to match the number of fields in
// the sample.
std::string text(std::string_view variant, int fields)
{
    return "struct variant ProjectMutation::" + std::string(variant) + " with " + std::to_string(fields) +
           " elements";
}

// One edit's action and the variant name its errors give.
struct Named
{
    // Selects the edit to read, in the snake case form, such as stack_move_layer.
    std::string_view action;
    std::string_view variant;
};

// The insert, remove and move of one kind of list, which differ in the container's key and their names.
template <class Insert, class Remove, class Move>
void expect_list_edits(std::string_view key, Named insert, Named remove, Named move)
{
    // Adds fields in the order container, clip, instance, index, leaving out what the edit does
    // not have. The expected structs below list their values in that same order, so a new field
    // must be put in the same place in both.
    const auto sample = [&](Named named, bool with_clip, bool with_index)
    {
        // The container and the instance are always there, and each flag adds one. An insert
        // therefore counts 4 fields, a move 3 and a remove 2.
        VariantSample s{{{std::string(key), quoted(container_text)}},
                        text(named.variant, 2 + int{with_clip} + int{with_index})};
        if (with_clip)
            s.fields.push_back({"clip", quoted(clip_text)});
        s.fields.push_back({"instance", quoted(instance_text)});
        if (with_index)
            s.fields.push_back({"index", "2"});
        return s;
    };
    // Only an insert brings in a clip. Remove and move name an entry already in the list by its
    // instance, so they carry no clip.
    expect_mutation_cases<Insert>(insert.action, sample(insert, true, true),
                                  {{container, clip, instance, 2}});
    expect_mutation_cases<Remove>(remove.action, sample(remove, false, false), {{container, instance}});
    expect_mutation_cases<Move>(move.action, sample(move, false, true), {{container, instance, 2}});
}

TEST(ContainerMutations, ReadEveryVariantInEveryFormAndRefuseEveryShapeFault)
{
    // The key is the JSON name of the container field, and it changes with the kind of list while
    // the container's id stays the same.
    expect_list_edits<SequenceInsertStage, SequenceRemoveStage, SequenceMoveStage>(
        "sequence", {"sequence_insert_stage", "SequenceInsertStage"},
        {"sequence_remove_stage", "SequenceRemoveStage"}, {"sequence_move_stage", "SequenceMoveStage"});
    expect_list_edits<ChoiceInsertOption, ChoiceRemoveOption, ChoiceMoveOption>(
        "choice", {"choice_insert_option", "ChoiceInsertOption"},
        {"choice_remove_option", "ChoiceRemoveOption"}, {"choice_move_option", "ChoiceMoveOption"});
    expect_list_edits<StackInsertLayer, StackRemoveLayer, StackMoveLayer>(
        "stack", {"stack_insert_layer", "StackInsertLayer"}, {"stack_remove_layer", "StackRemoveLayer"},
        {"stack_move_layer", "StackMoveLayer"});
    // The mode is given here as a tagged object and in the loop case below as a one-element array,
    // so both spellings of a mode are read inside a mutation.
    expect_mutation_cases<ChoiceSetMode>(
        "choice_set_mode",
        {{{"choice", quoted(container_text)}, {"mode", R"({"type":"random"})"}}, text("ChoiceSetMode", 2)},
        {{container, ChoiceMode::random}});
    expect_mutation_cases<LoopSetMode>(
        "loop_set_mode",
        {{{"loop", quoted(container_text)}, {"mode", R"(["count"])"}}, text("LoopSetMode", 2)},
        {{container, LoopMode::count}});
    // The clip travels under the key child and there is no index, so this edit does not fit the
    // shared list template and is spelled out.
    expect_mutation_cases<LoopReplaceChild>("loop_replace_child",
                                            {{{"loop", quoted(container_text)},
                                              {"child", quoted(clip_text)},
                                              {"instance", quoted(instance_text)}},
                                             text("LoopReplaceChild", 3)},
                                            {{container, clip, instance}});
}

TEST(ContainerMutations, ReadIndexAsAnyU32)
{
    // Left open after the index key. Each case adds its own raw JSON and the closing brace, so
    // even null or a quoted number can be tried.
    const std::string head =
        R"({"stack":)" + quoted(container_text) + R"(,"instance":)" + quoted(instance_text) + R"(,"index":)";
    // Both ends of the u32 range are accepted. A number with a fraction or an exponent counts as
    // floating point even when whole, so 1e2 is refused and reported as 100.0.
    const std::pair<const char*, std::string> cases[] = {
        {"0", "ok 0"},
        {"4294967295", "ok 4294967295"},
        {"4294967296", "invalid value: integer `4294967296`, expected u32"},
        {"-1", "invalid value: integer `-1`, expected u32"},
        {"2.0", "invalid type: floating point `2.0`, expected u32"},
        {"1e2", "invalid type: floating point `100.0`, expected u32"},
        {"null", "invalid type: null, expected u32"},
        {R"("2")", R"(invalid type: string "2", expected u32)"},
    };
    for (const auto& [index, expected] : cases)
    {
        SCOPED_TRACE(index);
        auto read = backend_test::read_body<StackMoveLayer>("stack_move_layer", head + index + "}");
        // Folds the outcome into one string, so an accepted index is checked for its value too: 0
        // must give "ok 0", and a refusal gives its message.
        EXPECT_EQ(read.ok() ? "ok " + std::to_string(read->index) : read.error().message, expected);
    }
}

TEST(ContainerMutations, ReadModesAsTheirReadersDo)
{
    const auto choice = [](std::string_view mode)
    { return R"({"choice":)" + quoted(container_text) + R"(,"mode":)" + std::string(mode) + "}"; };
    const auto loop = [](std::string_view mode)
    { return R"({"loop":)" + quoted(container_text) + R"(,"mode":)" + std::string(mode) + "}"; };
    // Members a mode does not use, seed and count here, do not cause a refusal. In the last case
    // the container's id sits under clip, which does not stand in for loop, so the error names the
    // missing field.
    const std::pair<std::string, std::string> cases[] = {
        {error_of<ChoiceSetMode>("choice_set_mode", choice(R"({"type":"selection","seed":4})")), "ok"},
        {error_of<LoopSetMode>("loop_set_mode", loop(R"({"type":"forever","count":2})")), "ok"},
        {error_of<LoopSetMode>("loop_set_mode",
                               R"({"clip":)" + quoted(container_text) + R"(,"mode":{"type":"forever"}})"),
         "missing field `loop`"},
    };
    for (const auto& [got, expected] : cases)
        EXPECT_EQ(got, expected);

    // A refused mode is refused as its reader words it.
    const std::string bad_modes[] = {R"({"type":"Random"})", R"("random")", R"(["forever",1])", "{}"};
    // Each text goes to both mode readers, so a new entry has to be one that neither accepts; the
    // two assertions on the readers' own results enforce this before messages are compared.
    for (const std::string& mode : bad_modes)
    {
        SCOPED_TRACE(mode);
        const auto own_choice = backend::protocol::request::deserialize_choice_mode(as_written(mode));
        const auto own_loop = backend::protocol::request::deserialize_loop_mode(as_written(mode));
        ASSERT_FALSE(own_choice.ok());
        ASSERT_FALSE(own_loop.ok());
        auto read_choice = read_mutation_body<ChoiceSetMode>(
            Value(Value::Array{Value(std::string(container_text)), as_written(mode)}), "choice_set_mode");
        // The mode comes before the loop on purpose: in an object body fields are found by key,
        // whereas the array body above depends on position.
        auto read_loop = read_mutation_body<LoopSetMode>(
            Value(Value::Object{{"mode", as_written(mode)}, {"loop", Value(std::string(container_text))}}),
            "loop_set_mode");
        ASSERT_FALSE(read_choice.ok());
        ASSERT_FALSE(read_loop.ok());
        // Each message is compared with that of its own reader, since the two readers may word the
        // refusal of the same text differently.
        EXPECT_EQ(read_choice.error().message, own_choice.error().message);
        EXPECT_EQ(read_loop.error().message, own_loop.error().message);
    }
}

} // namespace protocol_project_mutation_container_mutations_test
