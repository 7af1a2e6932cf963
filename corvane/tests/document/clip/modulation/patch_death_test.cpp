// A patch whose order and map disagree, or an insertion past its end, stops the program with its exact text.

#include "corvane/src/document/clip/modulation/patch.h"

#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace document_clip_modulation_patch_death_test
{

using namespace corvane::document;
using namespace corvane::document::clip::modulation;
using corvane_test::id_of;

// Runs patch edits that must stop the program and matches what they print on the way out. Each
// message is written as plain text and turned into a pattern here: characters with a meaning in
// regular expressions get a backslash, and the pattern starts at the beginning of the output and
// ends with the start of an "at" line, whose rest is left open.
std::string stop_pattern(const std::string& message)
{
    std::string pattern = "^";
    for (char c : message)
    {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern + "\n  at ";
}

struct StopCase
{
    const char* name;
    // Held as a function so that the edit runs only inside `EXPECT_DEATH`, which expects a child
    // process to die and lets the test go on.
    std::function<void()> stop;
    std::string message;
};

TEST(PatchDeathTest, StopsWithExactMessage)
{
    const StopCase cases[] = {
        {"ModulatorMissingFromOrder",
         []
         {
             Patch patch;
             // Writes to the map directly and leaves `order` empty, a state the insertion call
             // would not produce.
             patch.modulators.emplace(id_of<ModulatorId>(0x4d),
                                      Modulator{std::nullopt, LfoModulator{1.0f, true}});
             (void)patch.remove_modulator(id_of<ModulatorId>(0x4d));
         },
         "modulator 4d4d4d4d-4d4d-4d4d-4d4d-4d4d4d4d4d4d not found in order"},
        {"InsertPastTheEnd",
         []
         {
             Patch patch;
             // The order is empty, so 0 is the only index allowed; the message gives the index and
             // then the size.
             patch.insert_modulator_at(id_of<ModulatorId>(0x01),
                                       Modulator{std::nullopt, LfoModulator{1.0f, true}}, 1);
         },
         "a modulator is inserted within the order, not at 1 of 0"},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace document_clip_modulation_patch_death_test
