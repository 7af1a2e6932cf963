// Audio engine refusals: every variant's text and form whole, and the project id's forms.

#include "backend/src/audio_engine/audio_engine_error.h"

#include "corvane/src/document/debug_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace audio_engine_audio_engine_error_test
{

using backend::audio_engine::AudioEngineError;
using backend::protocol::ProjectId;
using corvane::document::ClipId;
using corvane::document::debug_text;
using corvane::document::debug_text_multi_line;
using E = AudioEngineError;

// Repeating one byte gives an id whose printed form is easy to write down: 0x11 prints as 32 ones
// in groups of 8, 4, 4, 4 and 12, which is u1 below.
template <class Id> Id id_of(std::uint8_t byte)
{
    std::array<std::uint8_t, 16> bytes;
    bytes.fill(byte);
    return Id{base::Uuid(bytes)};
}

const std::string u1 = "11111111-1111-1111-1111-111111111111";
const std::string ua = "aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa";

TEST(AudioEngineError, TextsAndForms)
{
    struct Case
    {
        AudioEngineError error;
        std::string text;
        std::string form;
        std::string multi_line;
    };
    // Each row gives one error in three renderings: the message with the bare id, the debug form
    // on one line with the id's type around it, and the same form spread over lines, indented by
    // four spaces a level and with a comma after each item. A variant without fields looks the
    // same in both debug forms.
    const Case cases[] = {
        {{E::NotActive{}}, "The audio engine is not active", "NotActive", "NotActive"},
        {{E::ProjectNotFound{id_of<ProjectId>(0xaa)}},
         "Project not found: " + ua,
         "ProjectNotFound { project: ProjectId(" + ua + ") }",
         "ProjectNotFound {\n    project: ProjectId(\n        " + ua + ",\n    ),\n}"},
        {{E::ClipNotFound{id_of<ClipId>(0x11)}},
         "Clip not found: " + u1,
         "ClipNotFound { clip: ClipId(" + u1 + ") }",
         "ClipNotFound {\n    clip: ClipId(\n        " + u1 + ",\n    ),\n}"},
        {{E::NotANotesClip{id_of<ClipId>(0x11)}},
         "Clip " + u1 + " is not a notes clip",
         "NotANotesClip { clip: ClipId(" + u1 + ") }",
         "NotANotesClip {\n    clip: ClipId(\n        " + u1 + ",\n    ),\n}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.error.message(), c.text);
        EXPECT_EQ(debug_text(c.error), c.form);
        EXPECT_EQ(debug_text_multi_line(c.error), c.multi_line);
    }
}

TEST(ProjectId, FormsNameTheTypeAroundTheBareUuid)
{
    // Value initialization leaves every byte zero, so the whole text is known without building a
    // Uuid.
    ProjectId zero{};
    EXPECT_EQ(zero.to_string(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(debug_text(zero), "ProjectId(00000000-0000-0000-0000-000000000000)");
}

} // namespace audio_engine_audio_engine_error_test
