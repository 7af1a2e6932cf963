// Settings file errors: texts whole, the reader's position appended only when it has a line, and forms.

#include "backend/src/settings/settings_error.h"

#include "corvane/src/document/debug_text.h"

#include <gtest/gtest.h>

#include <string>

namespace settings_settings_error_test
{

using backend::settings::SettingsError;
using backend::settings::SettingsParseError;
using corvane::document::debug_text;
using wobrix::io::format::DecoderError;
using wobrix::io::format::IoErrorKind;
using P = SettingsParseError;

TEST(SettingsError, TextsAndForms)
{
    struct Case
    {
        SettingsError error;
        std::string text;
        std::string form;
    };
    const Case cases[] = {
        {{SettingsError::Read{"/home/u/settings.json", DecoderError::io(IoErrorKind::permission_denied,
                                                                        "Permission denied", 13)}},
         "Could not read `/home/u/settings.json`: Permission denied (os error 13)",
         "Read { path: \"/home/u/settings.json\", error: Io { kind: PermissionDenied, code: 13, message: "
         "\"Permission denied\" } }"},
        {{SettingsError::Parse{"s.json", P{P::UnsupportedVersion{2}}}},
         "Could not parse `s.json`: it is settings version 2, and this Vessik reads up to version 1; a newer "
         "Vessik wrote it",
         "Parse { path: \"s.json\", reason: UnsupportedVersion { version: 2 } }"},
        {{SettingsError::Parse{"s.json", P{P::Json{"expected `:`", 3, 7}}}},
         "Could not parse `s.json`: expected `:` at line 3 column 7",
         "Parse { path: \"s.json\", reason: Json { message: \"expected `:`\", line: 3, column: 7 } }"},
        // The reader read no text: no position follows its message.
        {{SettingsError::Parse{"s.json", P{P::Json{"EOF while parsing a value", 0, 0}}}},
         "Could not parse `s.json`: EOF while parsing a value",
         "Parse { path: \"s.json\", reason: Json { message: \"EOF while parsing a value\", line: 0, column: 0 } }"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.error.message(), c.text);
        EXPECT_EQ(debug_text(c.error), c.form);
    }
}

} // namespace settings_settings_error_test
