// Install identifier and launch report errors: texts whole, reason phrases known and unknown, and forms.

#include "backend/src/telemetry/telemetry_error.h"

#include "corvane/src/document/debug_text.h"

#include <gtest/gtest.h>

#include <string>

namespace telemetry_telemetry_error_test
{

using namespace backend::telemetry;
using corvane::document::debug_text;
using wobrix::io::format::DecoderError;
using wobrix::io::format::IoErrorKind;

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
        {{InstallIdError::Invalid{"/d/install_id"}}, "`/d/install_id` does not hold an install id",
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
}

TEST(LaunchReportError, TextsAndForms)
{
    struct Case
    {
        LaunchReportError error;
        std::string text;
        std::string form;
    };
    const Case cases[] = {
        {{LaunchReportError::Http{"connection refused"}}, "connection refused", "Http(\"connection refused\")"},
        {{LaunchReportError::Rejected{503, "try later"}}, "the server answered 503 Service Unavailable: try later",
         "Rejected { status: 503, body: \"try later\" }"},
        {{LaunchReportError::Rejected{599, ""}}, "the server answered 599 <unknown status code>: ",
         "Rejected { status: 599, body: \"\" }"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.error.message(), c.text);
        EXPECT_EQ(debug_text(c.error), c.form);
    }
}

TEST(LaunchReportError, ReasonPhrases)
{
    EXPECT_EQ(reason_phrase(200), "OK");
    EXPECT_EQ(reason_phrase(100), "Continue");
    EXPECT_EQ(reason_phrase(511), "Network Authentication Required");
    EXPECT_EQ(reason_phrase(0), "<unknown status code>");
    EXPECT_EQ(reason_phrase(299), "<unknown status code>");
}

} // namespace telemetry_telemetry_error_test
