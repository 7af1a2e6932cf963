// Project load errors: the document's own text unchanged, the too-long audio text whole, and the forms.

#include "backend/src/workspace/project_load_error.h"

#include "corvane/src/document/debug_text.h"

#include <gtest/gtest.h>

#include <string>

namespace workspace_project_load_error_test
{

using backend::workspace::ProjectLoadError;
using corvane::document::debug_text;
using corvane::document::debug_text_multi_line;
using corvane::document::storage::DocumentLoadError;
using E = ProjectLoadError;

// Each case puts one error through its message and both debug forms and compares whole strings, so
// a changed space, quote or trailing comma fails too. The wrapped document error shows the
// difference between them: its message is the inner sentence with nothing added in front, while
// the debug forms keep the Document wrapper around it.
TEST(ProjectLoadError, TextsAndForms)
{
    struct Case
    {
        ProjectLoadError error;
        std::string text;
        std::string form;
        std::string multi_line;
    };
    // The frame counts are chosen around integer widths. 5000000000 does not fit in 32 bits, so a
    // count narrowed on the way to the text would print another number. 18446744073709551615 is
    // the largest 64-bit unsigned value and would print as -1 if it were taken as signed.
    const Case cases[] = {
        {{E::Document{DocumentLoadError{DocumentLoadError::NewerVersion{15, 14}}}},
         "Document format version 15 is newer than the supported version 14; update your Corvane runtime",
         "Document(NewerVersion { found: 15, supported: 14 })",
         "Document(\n    NewerVersion {\n        found: 15,\n        supported: 14,\n    },\n)"},
        {{E::AudioTooLong{"audio/long take.wav", 5000000000}},
         "Audio file audio/long take.wav is too long: 5000000000 frames, past the 4294967295 Corvane Vessik "
         "handles",
         "AudioTooLong { path: \"audio/long take.wav\", frames: 5000000000 }",
         "AudioTooLong {\n    path: \"audio/long take.wav\",\n    frames: 5000000000,\n}"},
        // The limit stays the second number whatever the count.
        {{E::AudioTooLong{"a.wav", 18446744073709551615u}},
         "Audio file a.wav is too long: 18446744073709551615 frames, past the 4294967295 Corvane Vessik "
         "handles",
         "AudioTooLong { path: \"a.wav\", frames: 18446744073709551615 }",
         "AudioTooLong {\n    path: \"a.wav\",\n    frames: 18446744073709551615,\n}"},
    };
    for (const Case& c : cases)
    {
        // The expected text names the failing case, as EXPECT lets the loop go on.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.error.message(), c.text);
        EXPECT_EQ(debug_text(c.error), c.form);
        EXPECT_EQ(debug_text_multi_line(c.error), c.multi_line);
    }
}

} // namespace workspace_project_load_error_test
