// Every broken compiled-in descriptor or quantity stops the program with its exact text.

#include "corvane/src/document/clip/mixer/device/param_descriptor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

namespace document_clip_mixer_device_param_descriptor_death_test
{

using namespace corvane::document;
using namespace corvane::document::clip;
using namespace corvane::document::clip::mixer::device;

// Runs each faulty descriptor or quantity in a death test and compares the output with the
// expected text. A row of the case table holds a deferred action and its plain message, the number
// helper supplies the quantity most rows break, and stop_pattern turns the message into the
// regular expression EXPECT_DEATH needs. Some faults stop in the ParamDescriptor constructor,
// others only once a quantity is asked to clamp or to derive its depth bound.
std::string stop_pattern(const std::string& message)
{
    // The anchor makes the message open the output, so text printed ahead of it fails the match.
    std::string pattern = "^";
    for (char c : message)
    {
        // Messages contain regex metacharacters, such as the dots in "0.0..=100.0". Unescaped, a
        // dot would match any character and the comparison would no longer be exact.
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    // Requiring the line break right after the message rejects a longer text that merely begins
    // with the expected one.
    return pattern + "\n  at ";
}

// Builds a quantity without checking it, so reversed and NaN ranges pass through here and stop
// later. The unit and the drag numbers are fixed because no expected message depends on them.
NumberQuantity number(float min, float max, DragScale scale, float depth_start)
{
    return {.unit = ParamUnit::decibels(),
            .min = min,
            .max = max,
            .drag = {scale, 0.1f, 20.0f},
            .depth_start = depth_start};
}

// Two labels make 0 and 1 the valid indices, so a default of 2 is the first one out of range.
constexpr std::array<std::string_view, 2> two_labels = {"One", "Two"};

struct StopCase
{
    const char* name;
    // Kept as a callable so that the fault happens inside EXPECT_DEATH; built directly in the
    // table, it would end the test program itself.
    std::function<void()> stop;
    std::string message;
};

TEST(ParamDescriptorDeathTest, StopsWithExactMessage)
{
    // Each row breaks one rule and keeps the others: the zero-based logarithmic range has the
    // valid default 50, so only the logarithm can stop it. The last row shows bounds after log2,
    // which is why a span of 16 to 1 is reported as 4.0..=0.0.
    const StopCase cases[] = {
        {"DefaultOutsideRange",
         []
         {
             (void)ParamDescriptor("Broken", ScalarValue::decimal(200.0f),
                                   ParamQuantity::number(number(0.0f, 100.0f, DragScale::linear(), 6.0f)));
         },
         "param `Broken` declares the default Decimal(200.0), which it does not accept"},
        {"NaNDefault",
         []
         {
             (void)ParamDescriptor("Broken", ScalarValue::decimal(NAN),
                                   ParamQuantity::number(number(0.0f, 100.0f, DragScale::linear(), 6.0f)));
         },
         "param `Broken` declares the default Decimal(NaN), which it does not accept"},
        {"PickDefaultOfWrongKind",
         [] { (void)ParamDescriptor("Broken", ScalarValue::decimal(0.0f), ParamQuantity::pick(two_labels)); },
         "param `Broken` declares the default Decimal(0.0), which it does not accept"},
        {"PickDefaultOutsideOptions",
         [] { (void)ParamDescriptor("Broken", ScalarValue::integer(2), ParamQuantity::pick(two_labels)); },
         "param `Broken` declares the default Integer(2), which it does not accept"},
        {"LogarithmOfZero",
         []
         {
             (void)ParamDescriptor(
                 "Broken", ScalarValue::decimal(50.0f),
                 ParamQuantity::number(number(0.0f, 100.0f, DragScale::log(LogDepthUnit::factor), 1.0f)));
         },
         "param `Broken` takes the logarithm of its range 0.0..=100.0, which must stay above zero"},
        {"DepthStartAboveBound",
         []
         {
             NumberQuantity q = number(20.0f, 20000.0f, DragScale::log(LogDepthUnit::semitones), 9.0f);
             // A stated bound takes the place of the one derived from the span, so the starting
             // depth of 9.0 is held against -8.0..=8.0.
             q.depth_bound = modulation::DepthRange{-8.0f, 8.0f};
             (void)ParamDescriptor("Broken", ScalarValue::decimal(500.0f), ParamQuantity::number(q));
         },
         "`Broken` starts its modulation depth at 9.0, outside the bound -8.0..=8.0 it offers"},
        {"DepthStartBelowDerivedBound",
         []
         {
             (void)ParamDescriptor("Broken", ScalarValue::decimal(0.5f),
                                   ParamQuantity::number(number(0.0f, 1.0f, DragScale::linear(), -1.5f)));
         },
         "`Broken` starts its modulation depth at -1.5, outside the bound -1.0..=1.0 it offers"},
        {"ClampIntoReversedRange",
         []
         {
             (void)ParamQuantity::number(number(10.0f, 1.0f, DragScale::linear(), 0.0f))
                 .clamp_default(ScalarValue::decimal(5.0f));
         },
         "a number quantity clamps into an ordered range, not 10.0..=1.0"},
        {"ClampIntoNaNRange",
         []
         {
             (void)ParamQuantity::number(number(NAN, 1.0f, DragScale::linear(), 0.0f))
                 .clamp_default(ScalarValue::decimal(5.0f));
         },
         "a number quantity clamps into an ordered range, not NaN..=1.0"},
        {"DepthBoundOfReversedSpan",
         [] { (void)ParamQuantity::number(number(12.0f, -60.0f, DragScale::linear(), 0.0f)).depth_bound(); },
         "a depth bound derives from an ordered span, not 12.0..=-60.0"},
        {"DepthBoundOfReversedLogarithmicSpan",
         []
         {
             (void)ParamQuantity::number(number(16.0f, 1.0f, DragScale::log(LogDepthUnit::factor), 0.0f))
                 .depth_bound();
         },
         "a depth bound derives from an ordered span, not 4.0..=0.0"},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The statement runs in a child process, so the loop goes on to the next row after each
        // stop.
        EXPECT_DEATH(c.stop(), stop_pattern(c.message));
    }
}

} // namespace document_clip_mixer_device_param_descriptor_death_test
