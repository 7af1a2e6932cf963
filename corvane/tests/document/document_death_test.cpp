// Every invariant of the document's small values that stops the program, with its exact text.

#include "corvane/src/document/text_id.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

using namespace corvane::document;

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
    std::function<void()> stop;
    std::string message;
};

TEST(DocumentDeathTest, StopsWithExactMessage)
{
    const StopCase cases[] = {
        {"CoreInputIdTooLong", [] { (void)CoreInputId::checked(std::string(48, 'c')); },
         "a compiled-in CoreInputId holds at most 47 bytes: \"" + std::string(48, 'c') + "\""},
        {"DeviceParamIdTooLong", [] { (void)DeviceParamId::checked("a_device_parameter_name_too_long"); },
         "a compiled-in DeviceParamId holds at most 31 bytes: \"a_device_parameter_name_too_long\""},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace
