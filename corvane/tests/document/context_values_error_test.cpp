// Texts of the context-values refusals.

#include "corvane/src/document/context_values_error.h"

#include <gtest/gtest.h>

#include <limits>

namespace document_context_values_error_test
{

using namespace corvane::document;
using corvane::document::clip::context::ContextKind;

// Each row compares the whole message, so a change in wording, number format or the order of the
// constructor's arguments fails here.
TEST(ContextValuesError, Texts)
{
    using E = ContextValuesError;
    // NaN compares false with both limits, so a range check has to catch it on its own; its text
    // is "NaN", while infinity prints as "inf".
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        E error;
        const char* text;
    };
    // WrongKind takes the expected kind before the found one; OutOfRange takes the value, then the
    // minimum and maximum. Numbers print without an exponent or a trailing ".0": 1e-6f gives
    // "0.000001" and 20.0f gives "20".
    const Case cases[] = {
        {E{E::WrongKind{ContextKind::tempo, ValueKind::decimal, ValueKind::integer}},
         "Tempo takes a Decimal value, not a Integer one"},
        {E{E::WrongKind{ContextKind::tempo, ValueKind::decimal, ValueKind::bool_}},
         "Tempo takes a Decimal value, not a Bool one"},
        {E{E::OutOfRange{ContextKind::tempo, 19.99f, 20.0f, 999.0f}}, "Tempo 19.99 is outside 20\u2013999"},
        {E{E::OutOfRange{ContextKind::tempo, 1000.0f, 20.0f, 999.0f}}, "Tempo 1000 is outside 20\u2013999"},
        {E{E::OutOfRange{ContextKind::tempo, 999.01f, 20.0f, 999.0f}}, "Tempo 999.01 is outside 20\u2013999"},
        {E{E::OutOfRange{ContextKind::tempo, 1e-6f, 20.0f, 999.0f}}, "Tempo 0.000001 is outside 20\u2013999"},
        {E{E::OutOfRange{ContextKind::tempo, -3.5f, 20.0f, 999.0f}}, "Tempo -3.5 is outside 20\u2013999"},
        {E{E::OutOfRange{ContextKind::tempo, nan, 20.0f, 999.0f}}, "Tempo NaN is outside 20\u2013999"},
        {E{E::OutOfRange{ContextKind::tempo, std::numeric_limits<float>::infinity(), 20.0f, 999.0f}},
         "Tempo inf is outside 20\u2013999"},
        {E{E::Missing{ContextKind::tempo}}, "Tempo has no value"},
        {E{E::Duplicate{ContextKind::tempo}}, "Tempo has more than one value"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // message() yields a string object, so this compares characters, not the pointer in
        // c.text.
        EXPECT_EQ(c.error.message(), c.text);
    }
    // The dash is U+2013 in UTF-8.
    EXPECT_NE(cases[2].error.message().find("\xe2\x80\x93"), std::string::npos);
}

} // namespace document_context_values_error_test
