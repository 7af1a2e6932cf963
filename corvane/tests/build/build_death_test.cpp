// The build driver's stops on broken invariants: the document's tempo, the seeds and the build order, a
// mixer output without a channel and a parameter defined twice.

#include "base/testing/stop_pattern.h"
#include "corvane/src/build/build.h"
#include "corvane/src/build/build_checks.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace build_build_death_test
{

using namespace corvane::document;
using corvane_test::DocumentFixture;
using corvane_test::id_with;
using vessik_testing::stop_pattern;

// Breaks one invariant at a time and expects the process to stop with that invariant's own
// message. A table pairs each broken call with the text it must print; the call is kept as a
// closure, so nothing stops while the table is built. The loop at the end runs each closure inside
// EXPECT_DEATH, whose child process dies in place of the test. The closures borrow the ids and the
// build helper by reference, so these must outlive the loop.
struct StopCase
{
    const char* name;
    std::function<void()> stop;
    std::string message;
};

TEST(CompileDocumentDeathTest, StopsOnBrokenInvariants)
{
    const ClipId a = id_with<ClipId>(0xa, 0xa);
    const ClipId b = id_with<ClipId>(0xb, 0xb);
    // Takes the document by value, so a case can spoil its own copy, and starts from a new
    // BuildState, so nothing kept from an earlier build plays a part.
    auto build = [](Document document)
    {
        corvane::build::BuildState state;
        (void)corvane::build::compile_document(document, state);
    };
    const std::vector<StopCase> cases = {
        {"no tempo",
         [&]
         {
             Document document = DocumentFixture().document();
             document.context_values.clear();
             build(std::move(document));
         },
         "no entry found for key"},
        {"a tempo that is no decimal",
         [&]
         {
             Document document = DocumentFixture().document();
             // Overwrites the value of whichever entry comes first, so this case needs the
             // fixture's first context value to be the tempo.
             document.context_values.begin()->second = ScalarValue::integer(120);
             build(std::move(document));
         },
         "internal error: entered unreachable code: Tempo is held as a decimal, not Integer"},
        {"a mixer output without its channel",
         [&]
         {
             Document document = DocumentFixture().clip(a, corvane_test::stack_core()).document();
             document.clips.at(a).mixer.outputs.push_back(id_with<ChannelId>(1, 1));
             build(std::move(document));
         },
         "a mixer's output channel is a channel of the mixer"},
        {"a seed without a dangling instance",
         [&]
         {
             // The dangling instance belongs to a, but the question is asked of b, which holds no
             // instance: callers must pass a clip already known to have a dangling one.
             const Document document = DocumentFixture()
                                           .clip(a, corvane_test::stack_core())
                                           .instance(a, id_with<InstanceId>(1, 1), b)
                                           .document();
             (void)corvane::build::smallest_dangling_instance(document, b);
         },
         "a clip with a dangling reference has an instance of a missing clip"},
        {"a build order naming a clip the document lacks",
         [&] { (void)corvane::build::clip_in(DocumentFixture().document(), a); },
         "Compiled Clip should be in Document"},
        {"a parameter added twice",
         [&]
         {
             // The two entries for 42 have 7 between them, so comparing neighbours in the given
             // order would miss the repeat.
             const tarnel::data_type::Scalar zero = tarnel::data_type::Scalar::f32(0.0f);
             (void)corvane::build::changed_parameters({}, {},
                                                      {{tarnel::hir::ParamId(42), zero},
                                                       {tarnel::hir::ParamId(7), zero},
                                                       {tarnel::hir::ParamId(42), zero}});
         },
         "Parameter at id 42 is already defined"},
        {"a parameter added that the last table holds and is not gone",
         [&]
         {
             // The arguments are the last table, the ids gone from it and the parameters added.
             // Only 3 has gone, so adding 42 meets the 42 still held.
             const tarnel::data_type::Scalar zero = tarnel::data_type::Scalar::f32(0.0f);
             (void)corvane::build::changed_parameters(
                 tarnel::hir::ParamTable{{tarnel::hir::ParamId(3), zero}, {tarnel::hir::ParamId(42), zero}},
                 {tarnel::hir::ParamId(3)}, {{tarnel::hir::ParamId(42), zero}});
         },
         "Parameter at id 42 is already defined"},
    };
    for (const StopCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_DEATH(test.stop(), stop_pattern(test.message));
    }
}

} // namespace build_build_death_test
