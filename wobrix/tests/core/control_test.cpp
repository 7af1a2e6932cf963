/*
 * Checks both kinds of control: a constant one gives the same value at frames far apart, and a
 * per-frame one gives the value stored at the frame's own index and stops the process past its
 * last value.
 */
#include "wobrix/src/core/control.h"

#include <gtest/gtest.h>

#include <vector>

namespace core_control_test
{

using wobrix::core::Control;

TEST(Control, ConstantAnswersEveryFrame)
{
    Control control = Control::constant(0.25f);
    EXPECT_TRUE(control.is_constant());
    for (std::size_t frame : {0u, 1u, 100000u})
        EXPECT_EQ(control.value_at(frame), 0.25f);
}

TEST(Control, PerFrameAnswersItsOwnFrame)
{
    std::vector<float> values{1.0f, -2.0f, 3.5f};
    Control control = Control::per_frame(values);
    EXPECT_FALSE(control.is_constant());
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(control.value_at(i), values[i]);
}

TEST(ControlDeathTest, StopsOnBrokenInvariant)
{
    // Static, because the lambda that uses it must capture nothing to convert to the plain
    // function pointer in Case.
    static const std::vector<float> values{1.0f, 2.0f};
    struct Case
    {
        const char* name;
        void (*run)();
        const char* expected;
    };
    const Case cases[] = {
        {"FrameBeyondValues", [] { (void)Control::per_frame(values).value_at(2); },
         "^control frame 2 is beyond its 2 per-frame values\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.run(), c.expected);
    }
}

} // namespace core_control_test
