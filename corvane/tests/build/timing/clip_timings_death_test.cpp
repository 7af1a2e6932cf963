// The timing stops: a tempo its use does not name, a root indexing past the records, and bindings the build
// would never compile (a bool mapping on a number, a mistyped constant, an input the core does not declare).

#include "base/testing/stop_pattern.h"
#include "corvane/src/build/timing/binding_ranges.h"
#include "corvane/src/build/timing/clip_timings.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace build_timing_clip_timings_death_test
{

using namespace corvane::build::timing;
using vessik_testing::stop_pattern;

// Each case runs `stop` inside the child process of EXPECT_DEATH, and what that process prints is
// matched against `message` after stop_pattern has turned it into a pattern.
struct StopCase
{
    const char* name;
    std::function<void()> stop;
    std::string message;
};

TEST(ClipTimingsDeathTest, StopsOnBrokenInvariants)
{
    using namespace corvane::document;
    const ClipId clip = corvane_test::id_with<ClipId>(1, 1);
    const Document document =
        corvane_test::DocumentFixture().clip(clip, corvane_test::stack_core()).document();
    const ResolvedValue tempo{ResolvedValue::Number{{{ValueKey::RootTempo{clip}}, 120.0, 120.0}}};
    const InputPath path{InputPath::CoreInput{CoreInputId::checked("count")}};
    // Each call starts from a serial of 0 and passes the same tempo and an empty list of inputs,
    // so the binding is the only thing that differs between calls.
    auto resolve = [&](corvane::build::ValueBinding binding)
    {
        std::uint32_t serial = 0;
        (void)resolve_binding_range(clip, document.clips.at(clip), {}, tempo, binding, path, serial);
    };
    const std::vector<StopCase> cases = {
        {"a tempo the use does not name",
         [&]
         {
             // The list of key pairs is empty, so the key of the tempo asked for cannot be found
             // in it.
             const InstanceTiming use{{}, Extent{}, 0};
             (void)use.tempo_of(Tempo{{ValueKey::RootTempo{clip}}, 120.0, 120.0});
         },
         "a tempo of an instance's timing is named here"},
        {"a root past the records",
         [&]
         {
             ClipTimings timings;
             // Index 0 is already past the end here, because `records` is left empty.
             timings.roots.emplace(clip, 0);
             (void)timings.get(clip);
         },
         "a timing root indexes a record of the table"},
        {"a bool mapping on a numeric target",
         [&]
         {
             // The constant and the value kind agree on decimal, which leaves the Bool mapping as
             // the one mismatch.
             resolve({ScalarValue::decimal(0.0f),
                      {{Source::context(clip::context::ContextKind::tempo),
                        {clip::modulation::ModulationMapping::Bool{}}}},
                      std::monostate{},
                      ValueKind::decimal,
                      std::nullopt,
                      std::nullopt});
         },
         "internal error: entered unreachable code: a bool mapping on a numeric target reached the build"},
        {"a bool constant on a numeric target",
         [&]
         {
             // With no modulations and no base, the boolean constant alone has to supply the value
             // of a decimal target.
             resolve({ScalarValue::boolean(true),
                      {},
                      std::monostate{},
                      ValueKind::decimal,
                      std::nullopt,
                      std::nullopt});
         },
         "a binding the build can compile resolves unless a source dangles"},
        {"a core input the core does not declare",
         [&]
         {
             // The clip has a stack core, which declares no `count`. The case calls
             // resolve_core_input directly, so it brings its own serial.
             std::uint32_t serial = 0;
             (void)resolve_core_input(clip, document.clips.at(clip), InputContext{{}, tempo},
                                      CoreInputId::checked("count"), {}, serial);
         },
         "the core declares count"},
    };
    for (const StopCase& test : cases)
    {
        // EXPECT_DEATH runs the statement in a child process, so a case that stops does not end
        // the loop. The lambdas hold references to this test's locals and must run before it
        // returns.
        SCOPED_TRACE(test.name);
        EXPECT_DEATH(test.stop(), stop_pattern(test.message));
    }
}

} // namespace build_timing_clip_timings_death_test
