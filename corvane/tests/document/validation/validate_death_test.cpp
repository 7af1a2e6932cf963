// A mixer that lists a channel without its record breaks the mixer's invariant: the validation stops with the
// exact text, whichever check meets the channel first.

#include "base/testing/stop_pattern.h"
#include "corvane/tests/document/validation/validation_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace document_validation_validate_death_test
{

using namespace corvane::document;
using namespace corvane_test;
using vessik_testing::stop_pattern;

struct StopCase
{
    const char* name;
    std::function<void()> stop;
    std::string message;
};

TEST(ValidateDeathTest, StopsWithExactMessage)
{
    const ClipId held = id_of<ClipId>(0xa1);
    const std::vector<StopCase> cases = {
        {"channel listed without a record",
         [&]
         {
             Document document;
             clip::Clip& broken = document.clips.emplace(held, stack_clip()).first->second;
             broken.mixer.channels.push_back(id_of<ChannelId>(0x31));
             (void)document.validate(nullptr);
         },
         "no entry found for key"},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace document_validation_validate_death_test
