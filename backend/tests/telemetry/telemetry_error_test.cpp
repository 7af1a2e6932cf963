// Install identifier and launch report errors: texts whole, reason phrases known and unknown, and forms.

#include "backend/src/telemetry/telemetry_error.h"

#include "corvane/src/document/debug_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace telemetry_telemetry_error_test
{

using namespace backend::telemetry;
using corvane::document::debug_text;
using corvane::document::debug_text_multi_line;
using wobrix::io::format::DecoderError;
using wobrix::io::format::IoErrorKind;

// The error inside the Read and Write cases. Its code shows up twice in the expectations, as "(os
// error 28)" in the text and as `code: 28` in the form.
DecoderError full_disk()
{
    return DecoderError::io(IoErrorKind::other, "No space left on device", 28);
}

TEST(InstallIdError, TextsAndForms)
{
    struct Case
    {
        InstallIdError error;
        std::string text;
        std::string form;
    };
    const std::string io_form = "Io { kind: Other, code: 28, message: \"No space left on device\" }";
    const Case cases[] = {
        {{InstallIdError::Read{"/d/install_id", full_disk()}},
         "could not read `/d/install_id`: No space left on device (os error 28)",
         "Read { path: \"/d/install_id\", error: " + io_form + " }"},
        {{InstallIdError::Invalid{"/d/install_id"}},
         "`/d/install_id` does not hold an install id",
         "Invalid { path: \"/d/install_id\" }"},
        {{InstallIdError::Write{"/d/install_id", full_disk()}},
         "could not write `/d/install_id`: No space left on device (os error 28)",
         "Write { path: \"/d/install_id\", error: " + io_form + " }"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.error.message(), c.text);
        EXPECT_EQ(debug_text(c.error), c.form);
    }
    // The multi-line form indents four spaces per level and puts a comma after each field, the
    // last one included, but none after the outermost brace. The nested Io error shows that the
    // indentation adds up.
    EXPECT_EQ(
        debug_text_multi_line(cases[0].error),
        "Read {\n    path: \"/d/install_id\",\n    error: Io {\n        kind: Other,\n        code: 28,\n"
        "        message: \"No space left on device\",\n    },\n}");
}

// An Http error's text is passed on unchanged, while a Rejected one is put together from the
// status, its reason phrase and the body. The 599 case covers two edges at once: a code without a
// phrase gets the placeholder, and an empty body leaves the text ending in a colon and a space.
TEST(LaunchReportError, TextsAndForms)
{
    struct Case
    {
        LaunchReportError error;
        std::string text;
        std::string form;
    };
    const Case cases[] = {
        {{LaunchReportError::Http{"connection refused"}},
         "connection refused",
         "Http { error: \"connection refused\" }"},
        {{LaunchReportError::Rejected{503, "try later"}},
         "the server answered 503 Service Unavailable: try later",
         "Rejected { status: 503, body: \"try later\" }"},
        {{LaunchReportError::Rejected{599, ""}},
         "the server answered 599 <unknown status code>: ",
         "Rejected { status: 599, body: \"\" }"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.error.message(), c.text);
        EXPECT_EQ(debug_text(c.error), c.form);
    }
    EXPECT_EQ(debug_text_multi_line(cases[1].error),
              "Rejected {\n    status: 503,\n    body: \"try later\",\n}");
}

// Both ends of the 16-bit range, 0 and 65535, have to give the placeholder, and so do gaps such as
// 299; a lookup that took the nearest entry would fail here.
TEST(LaunchReportError, ReasonPhrases)
{
    const std::pair<std::uint16_t, std::string_view> cases[] = {
        {100, "Continue"},
        {200, "OK"},
        {203, "Non-Authoritative Information"},
        {404, "Not Found"},
        {511, "Network Authentication Required"},
        // Unregistered codes, at the table's ends and between its entries.
        {0, "<unknown status code>"},
        {299, "<unknown status code>"},
        {418, "<unknown status code>"},
        {599, "<unknown status code>"},
        {65535, "<unknown status code>"},
    };
    // The status is streamed so that a failure names the code as well as the two phrases.
    for (const auto& [status, phrase] : cases)
        EXPECT_EQ(reason_phrase(status), phrase) << status;
}

} // namespace telemetry_telemetry_error_test
