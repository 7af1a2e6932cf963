// Every broken expectation of the project build and history, with its exact text: parameter writes to a
// build system that never built, and a diverged undo or redo reported without the label of its entry.

#include "backend/src/workspace/project/build/build_system.h"
#include "backend/src/workspace/project/history.h"
#include "base/testing/stop_pattern.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace workspace_project_project_death_test
{

using namespace backend::workspace::project;
using vessik_testing::stop_pattern;

struct StopCase
{
    const char* name;
    std::function<void()> stop;
    std::string message;
};

TEST(ProjectDeathTest, StopsWithExactMessage)
{
    const StopCase cases[] = {
        {"WritesWithoutABuild",
         []
         {
             build::BuildSystem system;
             const build::ParameterWrite writes[] = {{3, corvane::run::AtomValue::f32(0.5f)}};
             system.write_parameters(writes);
         },
         "only a build system that built writes parameters"},
        {"DivergedUndoWithoutItsLabel", [] { (void)failed_step(StepDirection::undo, std::nullopt); },
         "a diverged undo replayed an entry"},
        {"DivergedRedoWithoutItsLabel", [] { (void)failed_step(StepDirection::redo, std::nullopt); },
         "a diverged redo replayed an entry"},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace workspace_project_project_death_test
