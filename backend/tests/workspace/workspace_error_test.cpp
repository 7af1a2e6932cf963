// The workspace errors' texts: an open failure's headline for every kind of load error, with the folder named
// by its last component, then two line breaks and the detail; the other three errors whole.

#include "backend/src/workspace/workspace_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace workspace_workspace_error_test
{

using backend::workspace::ProjectLoadError;
using backend::workspace::WorkspaceError;
using corvane::document::storage::DocumentLoadError;
using corvane::document::storage::IoFailure;
using wobrix::io::format::IoErrorKind;
using L = DocumentLoadError;

// An Open argument matches this overload and the template below equally well, and C++ then prefers
// the one that is not a template. The argument is taken by value and moved inwards through the two
// wrappers.
ProjectLoadError load(DocumentLoadError::Open open)
{
    return ProjectLoadError{ProjectLoadError::Document{DocumentLoadError{std::move(open)}}};
}

// Wraps any other alternative of DocumentLoadError in the same two layers: the kind, then
// DocumentLoadError, then ProjectLoadError::Document. AudioTooLong belongs to ProjectLoadError
// itself, so its case below is built without this helper.
template <class Kind> ProjectLoadError load(Kind kind)
{
    return ProjectLoadError{ProjectLoadError::Document{DocumentLoadError{std::move(kind)}}};
}

// The failing file is the same for every open failure here, so a headline can differ through the
// error kind and the missing flag but not through the file.
L::Open open_failure(IoErrorKind kind, const char* text, int code)
{
    return L::Open{"document.json", IoFailure::io(kind, text, code)};
}

struct HeadlineCase
{
    const char* name;
    ProjectLoadError error;
    // Handed to OpenFailed next to the error. With it set, an open failure gets the not-found
    // headline whatever its kind, and the detail becomes the folder's path.
    bool missing;
    std::string headline;
    // Empty: the load error's own display.
    std::string detail;
};

// These headlines are shared by several cases, which states the grouping: different load errors
// are meant to read the same to the user, and the detail below the headline tells them apart.
const std::string not_found = "“Song.corvane” could not be found. It may have been moved or deleted.";
const std::string unplayable =
    "“Song.corvane” uses an audio file Corvane Vessik can't play, so it can't be opened.";
const std::string damaged = "“Song.corvane” is damaged and can't be opened.";

TEST(OpenFailed, PicksTheHeadlineByTheKindOfLoadError)
{
    // The two not_found cases carry the same error kind and differ in the flag: with it the folder
    // could not be found, without it the folder could not be read. The kind alone therefore does
    // not decide the headline. The audio length 4294967296 is one past the limit of 4294967295,
    // the smallest count that is too long.
    const std::vector<HeadlineCase> cases = {
        {"missing", load(open_failure(IoErrorKind::not_found, "No such file or directory", 2)), true,
         not_found, "/music/Song.corvane"},
        // Missing wins over the error's own kind: the folder itself is gone.
        {"missing though denied", load(open_failure(IoErrorKind::permission_denied, "Permission denied", 13)),
         true, not_found, "/music/Song.corvane"},
        {"permission", load(open_failure(IoErrorKind::permission_denied, "Permission denied", 13)), false,
         "Corvane Vessik doesn't have permission to read “Song.corvane”.", ""},
        {"other open failure", load(open_failure(IoErrorKind::other, "Input/output error", 5)), false,
         "“Song.corvane” could not be read.", ""},
        {"not found while the folder exists", load(open_failure(IoErrorKind::not_found, "No such file", 2)),
         false, "“Song.corvane” could not be read.", ""},
        {"newer", load(L::NewerVersion{15, 14}), false,
         "“Song.corvane” was saved by a newer version of Corvane Vessik. Update Corvane Vessik to open it.",
         "The project uses format version 15; this version of Corvane Vessik reads up to 14."},
        {"no version", load(L::NoVersion{}), false,
         "“Song.corvane” is not an Corvane project, or it is damaged.", ""},
        {"too long", ProjectLoadError{ProjectLoadError::AudioTooLong{"assets/take.wav", 4294967296}}, false,
         "“Song.corvane” uses an audio file too long for Corvane Vessik, so it can't be opened.",
         "Audio file assets/take.wav is too long: 4294967296 frames, past the 4294967295 Corvane Vessik "
         "handles"},
        {"no sample rate", load(L::NoSampleRate{"assets/a.wav"}), false, unplayable, ""},
        {"no known length", load(L::NoKnownLength{"assets/a.wav"}), false, unplayable, ""},
        {"no audio", load(L::NoAudio{"assets/a.wav"}), false, unplayable, ""},
        {"channels", load(L::UnsupportedChannelCount{"assets/a.wav", 9}), false, unplayable, ""},
        {"deserialize", load(L::Deserialize{"clips.json", base::Error{"expected value at line 1 column 1"}}),
         false, damaged, ""},
        {"broken tree", load(L::BrokenClipTree{}), false, damaged, ""},
        {"instance placement", load(L::InstancePlacement{}), false, damaged, ""},
        {"modulated setting", load(L::ModulatedInputSetting{}), false, damaged, ""},
        {"modulator channel", load(L::ModulatorTypedChannel{}), false, damaged, ""},
        {"content hash", load(L::InvalidContentHash{{}, {"xyz"}}), false, damaged, ""},
        {"context values", load(L::InvalidContextValues{}), false, damaged, ""},
        {"channel placed twice", load(L::ChannelPlacedTwice{}), false, damaged, ""},
        {"step placed twice", load(L::StepPlacedTwice{}), false, damaged, ""},
        {"zero instance key", load(L::ZeroInstanceKey{}), false, damaged, ""},
        // A missing flag changes only an open failure's headline.
        {"damaged and missing", load(L::NoVersion{}), true,
         "“Song.corvane” is not an Corvane project, or it is damaged.", ""},
    };
    for (const HeadlineCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const WorkspaceError error{WorkspaceError::OpenFailed{"/music/Song.corvane", c.error, c.missing}};
        // An empty detail falls back to the load error's own message, so a case writes the detail
        // out where it differs from that message or where the exact words matter.
        const std::string detail = c.detail.empty() ? c.error.message() : c.detail;
        EXPECT_EQ(error.message(), c.headline + "\n\n" + detail);
    }
}

// The name is the last component that names something; without one the whole path as asked for stands, and
// bytes that are not UTF-8 are replaced.
TEST(OpenFailed, NamesTheFolderByItsLastComponentOrTheWholePath)
{
    // A trailing slash or a final dot is skipped, so /music/Song/. gives Song. A final .. names
    // nothing by itself and the root has no component, so both show the whole path. The byte 0xff
    // cannot occur in UTF-8, and one replacement character takes its place.
    const struct
    {
        const char* path;
        std::string name;
    } cases[] = {
        {"/music/Song.corvane", "Song.corvane"},
        {"/music/Song.corvane/", "Song.corvane"},
        {"/music/Song/.", "Song"},
        {"Loops", "Loops"},
        {"/music/..", "/music/.."},
        {"/", "/"},
        {"/music/Bad\xff", "Bad\uFFFD"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        // NoVersion has a fixed detail and a headline that starts with the name, so the name is
        // the one part that changes between these cases.
        const WorkspaceError error{WorkspaceError::OpenFailed{c.path, load(L::NoVersion{}), false}};
        EXPECT_EQ(error.message(), "“" + c.name + "” is not an Corvane project, or it is damaged.\n\n" +
                                       "Document has no recognized integer `version` field");
    }
    // The detail of a missing folder is the full path as asked for, not resolved.
    const WorkspaceError missing{
        WorkspaceError::OpenFailed{"gone/./Song/", load(open_failure(IoErrorKind::not_found, "x", 2)), true}};
    // The headline and the detail treat the same path differently: the name drops the trailing
    // slash, while the detail keeps both the slash and the inner dot.
    EXPECT_EQ(missing.message(),
              "“Song” could not be found. It may have been moved or deleted.\n\ngone/./Song/");
}

TEST(WorkspaceError, OtherTexts)
{
    using backend::workspace::project::ProjectError;
    EXPECT_EQ(WorkspaceError{WorkspaceError::ProjectNotInWorkspace{}}.message(),
              "The project is not in the workspace");
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping.
    // Without them the comma between the two strings would split the macro's argument.
    EXPECT_EQ((WorkspaceError{WorkspaceError::PathOpenInWindow{"Beat.corvane", "Beat"}}.message()),
              "“Beat.corvane” is open in the window “Beat”. Close that window first, or save to a different "
              "location.");
    EXPECT_EQ(
        WorkspaceError{WorkspaceError::MutationFailed{ProjectError{ProjectError::NothingToUndo{}}}}.message(),
        "Failed to mutate project: There is nothing to undo");
}

} // namespace workspace_workspace_error_test
