// Settings file errors: texts whole, the reader's error with and without its position, and forms.

#include "backend/src/settings/settings_error.h"

#include "base/src/json/io.h"
#include "corvane/src/document/debug_text.h"

#include <gtest/gtest.h>

#include <string>

namespace settings_settings_error_test
{

using backend::settings::SettingsError;
using backend::settings::SettingsParseError;
using corvane::document::debug_text;
using corvane::document::debug_text_multi_line;
using wobrix::io::format::DecoderError;
using wobrix::io::format::IoErrorKind;
using P = SettingsParseError;

TEST(SettingsError, TextsAndForms)
{
    // One error with its two renderings: `text` is the message for people and `form` is the
    // one-line debug text.
    struct Case
    {
        SettingsError error;
        std::string text;
        std::string form;
    };
    // A real error from the JSON reader: `true` is not a number, and it stands on the second line,
    // so the message must carry a position there.
    const base::Error position_error = base::json::read_text<std::uint32_t>("\n  true").error();
    // Makes sure the sample has a position at all, since the row built from it would otherwise
    // test the same thing as the row without one. The column is left open.
    ASSERT_TRUE(position_error.message.find(" at line 2 column ") != std::string::npos)
        << position_error.message;
    // The system's code 13 appears as "(os error 13)" in the message and as a `code` field in the
    // form. For a Parse error the message is the path and the reason's text, while the form shows
    // the nesting of the reason.
    const Case cases[] = {
        {{SettingsError::Read{"/home/u/settings.json",
                              DecoderError::io(IoErrorKind::permission_denied, "Permission denied", 13)}},
         "Could not read `/home/u/settings.json`: Permission denied (os error 13)",
         "Read { path: \"/home/u/settings.json\", error: Io { kind: PermissionDenied, code: 13, message: "
         "\"Permission denied\" } }"},
        {{SettingsError::Parse{"s.json", P{P::UnsupportedVersion{2}}}},
         "Could not parse `s.json`: it is settings version 2, and this Vessik reads up to version 1; a newer "
         "Vessik wrote it",
         "Parse { path: \"s.json\", reason: UnsupportedVersion { version: 2 } }"},
        // The reader read text: its message ends with the position.
        {{SettingsError::Parse{"s.json", P{P::Json{position_error}}}},
         "Could not parse `s.json`: " + position_error.message,
         "Parse { path: \"s.json\", reason: Json { error: Error { message: \"" + position_error.message +
             "\" } } }"},
        // An error without a position (the reader read no text) is its message alone.
        {{SettingsError::Parse{"s.json", P{P::Json{base::Error{"missing field `version`"}}}}},
         "Could not parse `s.json`: missing field `version`",
         "Parse { path: \"s.json\", reason: Json { error: Error { message: \"missing field `version`\" } } "
         "}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.error.message(), c.text);
        EXPECT_EQ(debug_text(c.error), c.form);
    }
    // Uses the row at index 1, the unsupported version, so that row must keep its place. Unlike
    // the one-line form, this one indents each level by four spaces and puts a comma after the
    // last field.
    EXPECT_EQ(
        debug_text_multi_line(cases[1].error),
        "Parse {\n    path: \"s.json\",\n    reason: UnsupportedVersion {\n        version: 2,\n    },\n}");
}

} // namespace settings_settings_error_test
