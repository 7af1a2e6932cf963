// The head functions' stops on broken invariants: an instance the clip lacks, a child missing from the head
// table or the document, a child input without a definition or past the child's inputs, a core input the
// core does not declare, a clip input outside the input order, a bool mapping on a numeric core input and a
// base without a kind.

#include "base/testing/stop_pattern.h"
#include "corvane/src/build/head_duration.h"
#include "corvane/src/build/input_binding.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace build_head_duration_death_test
{

using namespace corvane::document;
using corvane::build::HeadDuration;
using corvane::build::HeadDurationState;
using corvane::build::HeadEntry;
using corvane::build::HeadFunction;
using corvane::build::HeadTable;
using corvane_test::DocumentFixture;
using corvane_test::id_with;
using vessik_testing::stop_pattern;

// One call that has to end the process and the text it has to leave behind. The stops capture the
// test's documents by reference, so a case may not outlive the test body.
struct StopCase
{
    const char* name;
    std::function<void()> stop;
    std::string message;
};

const ClipId parent = id_with<ClipId>(0xa, 0xa);
const ClipId child = id_with<ClipId>(0xc, 0xc);
const InstanceId played = id_with<InstanceId>(0x1157, 1);
const ClipInputId own = id_with<ClipInputId>(0x51, 1);
const ClipInputId child_input = id_with<ClipInputId>(0xc1, 1);
// Only an id for the head entries to name; no function is defined under it in these tests, which
// stop before anything is run.
const tarnel::hir::FunctionId child_function(77);

// Builds a parent with a timeline core and one bool input, and on request a modulation of the
// numeric "bpm". That modulation is given no depth, which makes it the bool mapping that two cases
// need.
Document timeline_document(std::optional<Source> bool_modulation)
{
    DocumentFixture f;
    f.clip(parent, clip::core::AnyClipCore(*clip::core::timeline::Timeline::create({0})))
        .input(parent, own, corvane_test::bool_input(true));
    if (bool_modulation)
        f.modulation(parent, InputPath{InputPath::CoreInput{CoreInputId::checked("bpm")}}, *bool_modulation,
                     std::nullopt);
    return f.document();
}

// Runs `body` with a head function of `parent` in `document` over `heads`.
void with_function(const Document& document, const HeadTable& heads,
                   const std::function<void(HeadDurationState&, HeadFunction&)>& body)
{
    // The state is declared before the function made from it, so the function is destroyed first.
    // `parent` has to be in the document, as it is looked up with at().
    HeadDurationState state(document.clips.at(parent), parent, document, heads, document.assets);
    HeadFunction function = state.new_head_function();
    // The function is handed over unfinished and then dropped, so a body that returned would leave
    // no trace and the death check would fail.
    body(state, function);
}

// Starts from one valid document and head table and derives variants that each break one rule, so
// that a stop can be traced to that rule and not to some other fault in the setup.
TEST(HeadDurationDeathTest, StopsOnBrokenInvariants)
{
    DocumentFixture played_child;
    played_child.clip(child, corvane_test::stack_core())
        .input(child, child_input, corvane_test::decimal_input(0.0f, 0.0f, 1.0f))
        .clip(parent, corvane_test::stack_core())
        .instance(parent, played, child);
    const Document document = played_child.document();
    // Valid for the child: position 0 is its only input. Cases that look for a fault in the
    // document use this table, so that the table itself cannot be the cause.
    const HeadTable with_function_head{
        {child, HeadEntry{HeadDuration{HeadDuration::Unbounded{{0}, child_function}}, false}}};
    const HeadTable empty;
    Document no_child = document;
    // Leaves the parent's instance in place, now pointing at a clip the document no longer holds.
    no_child.clips.erase(child);
    Document no_definition = document;
    // Clears the definitions but not the input order, so position 0 still leads to child_input and
    // the lookup of its definition is what stops.
    no_definition.clips.at(child).inputs.records.clear();
    Document unordered = DocumentFixture()
                             .clip(parent, corvane_test::stack_core())
                             .input(parent, own, corvane_test::bool_input(true))
                             .document();
    // The reverse of no_definition: the definition of `own` stays and its place in the order goes,
    // which leaves no position to record for it.
    unordered.clips.at(parent).inputs.order.clear();
    const Document bool_on_bpm = timeline_document(Source::input(own));
    const CoreInputId nope = CoreInputId::checked("nope");
    const InstanceId stranger = id_with<InstanceId>(0x5, 5);
    const auto head_of = [](const InstanceId& instance)
    {
        // Copies the instance id into the returned body, so the body does not depend on the
        // argument's lifetime.
        return [instance](HeadDurationState&, HeadFunction& function)
        { (void)corvane::build::head_function_for_instance(function, instance, function.pos()); };
    };

    // Messages with ids in them are built from the same constants as the documents, so a stop that
    // names the wrong instance, clip or input does not match.
    const std::vector<StopCase> cases = {
        {"an instance the clip lacks",
         [&] { with_function(document, with_function_head, head_of(stranger)); },
         "head function requested instance " + stranger.to_string() + ", which the clip doesn't contain"},
        {"a child missing from the head table", [&] { with_function(document, empty, head_of(played)); },
         "no entry found for key"},
        {"the head of an instance the clip lacks",
         [&]
         {
             // The same unknown instance as in the first case, but asked of the state directly. It
             // stops at a plain table lookup, with a different message from
             // head_function_for_instance.
             with_function(document, with_function_head,
                           [&](HeadDurationState& state, HeadFunction&)
                           { (void)state.child_head(stranger); });
         },
         "no entry found for key"},
        {"plays nothing for a child missing from the head table",
         [&]
         {
             // With no entry for the child the question cannot be answered, so it has to stop and
             // not return false.
             with_function(document, empty,
                           [&](HeadDurationState& state, HeadFunction&)
                           { (void)state.child_plays_nothing(played); });
         },
         "no entry found for key"},
        {"a child missing from the document",
         [&] { with_function(no_child, with_function_head, head_of(played)); },
         "instance " + played.to_string() + " references clip " + child.to_string() +
             ", absent from document"},
        {"a child input without a definition",
         [&] { with_function(no_definition, with_function_head, head_of(played)); },
         "instance " + played.to_string() + " input " + child_input.to_string() +
             " has no definition on its child clip"},
        {"a child input position past the child's inputs",
         [&]
         {
             // The list mixes a valid position with a bad one. The child has one input, so 0
             // resolves and 5 gives the length 1 and index 5 of the message.
             const HeadTable past{
                 {child, HeadEntry{HeadDuration{HeadDuration::Bounded{1.0, {0, 5}, child_function}}, false}}};
             with_function(document, past, head_of(played));
         },
         "index out of bounds: the len is 1 but the index is 5"},
        {"a core input the core does not declare",
         [&]
         {
             // An empty head table will do here, since no instance is asked for. The next two
             // cases expect the same message from the static range and flag functions, which work
             // on the clip without a head function.
             with_function(document, empty,
                           [&](HeadDurationState&, HeadFunction& function)
                           { (void)function.core_input(nope); });
         },
         "core requested input nope, which it doesn't declare"},
        {"the range of an undeclared core input",
         [&] { (void)corvane::build::core_input_range(document.clips.at(parent), nope); },
         "core requested input nope, which it doesn't declare"},
        {"the flag of an undeclared core input",
         [&] { (void)corvane::build::core_input_flag(document.clips.at(parent), nope); },
         "core requested input nope, which it doesn't declare"},
        {"a clip input outside the input order",
         [&]
         {
             // `own` still has a definition, so this reaches the check of the order and not one
             // for an absent input.
             with_function(unordered, empty,
                           [&](HeadDurationState&, HeadFunction& function)
                           { (void)function.source_node(Source::input(own)); });
         },
         "a clip input is in the clip's input order"},
        {"the range of a numeric core input under a bool mapping",
         [&] {
             (void)corvane::build::core_input_range(bool_on_bpm.clips.at(parent),
                                                    CoreInputId::checked("bpm"));
         },
         "internal error: entered unreachable code: a bool mapping on a numeric target reached the build"},
        {"a numeric core input under a bool mapping",
         [&]
         {
             // The same document as the case before, through the head function this time: both the
             // static range and the built expression have to refuse the mapping.
             with_function(bool_on_bpm, empty,
                           [&](HeadDurationState&, HeadFunction& function)
                           { (void)function.core_input(CoreInputId::checked("bpm")); });
         },
         "internal error: entered unreachable code: a bool mapping on a numeric target reached the build"},
        {"a base without a kind",
         [&]
         {
             with_function(document, empty,
                           [&](HeadDurationState&, HeadFunction& function)
                           {
                               // Filled in by hand to get a combination the document route is not
                               // meant to produce: a base source is set, and nothing here sets its
                               // kind.
                               corvane::build::ValueBinding binding;
                               binding.target_kind = ValueKind::integer;
                               binding.range = corvane::build::IntegerRange{0, 10};
                               binding.base = Source::context(clip::context::ContextKind::tempo);
                               (void)corvane::build::head_compile_binding(
                                   function, InputPath{InputPath::CoreInput{nope}}, binding, nullptr);
                           });
         },
         "a base the source expressions resolved is a source the clip holds"},
    };
    for (const StopCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // EXPECT_DEATH runs the stop in a child process, so the loop goes on to the next case with
        // the documents unchanged. It matches a pattern and not plain text, which is why the
        // message goes through stop_pattern.
        EXPECT_DEATH(test.stop(), stop_pattern(test.message));
    }
}

} // namespace build_head_duration_death_test
