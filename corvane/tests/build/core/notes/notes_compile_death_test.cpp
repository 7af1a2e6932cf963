// The notes core's stop on a broken invariant of its compile context: its "bpm" input not bound.

#include "base/testing/stop_pattern.h"
#include "corvane/src/document/clip/core/notes/notes_core.h"
#include "corvane/tests/build/core/notes/notes_module.h"

#include <gtest/gtest.h>

namespace build_core_notes_notes_compile_death_test
{

using corvane::document::clip::core::notes::Beats;
using corvane::document::clip::core::notes::NotesCore;

TEST(NotesCompileDeathTest, StopsOnBrokenInvariants)
{
    const struct
    {
        const char* name;
        bool bind_bpm;
        const char* message;
    } cases[] = {{"a core without its bpm input", false, "no entry found for key"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH((void)corvane_test::compile_notes(*NotesCore::create(Beats{0}),
                                                       corvane::document::ClipId{}, std::nullopt, c.bind_bpm),
                     vessik_testing::stop_pattern(c.message));
    }
}

} // namespace build_core_notes_notes_compile_death_test
