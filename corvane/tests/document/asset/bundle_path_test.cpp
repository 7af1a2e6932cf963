// Bundle paths: normalising, refusals with their texts, extensions, and joining onto a folder.

#include "corvane/src/document/asset/bundle_path.h"

#include "corvane/src/document/debug_text.h"

#include <gtest/gtest.h>

namespace document_asset_bundle_path_test
{

using namespace corvane::document::asset;

// Parses text into a BundlePath and checks the normalised result or the refusal, then checks the
// extension and the joining onto a folder. Parsing accepts both slash kinds and drops empty and
// single-dot parts, while a double dot removes the part before it. The extension and joining tests
// dereference the parse result directly, so their texts must be ones that parsing accepts.
TEST(BundlePath, NormalisesOrRefuses)
{
    struct Case
    {
        const char* text;
        // The normalised path, or the refusal's text.
        const char* expected;
    };
    const char* const absolute =
        "bundle path must be relative (got leading separator or Windows drive-letter prefix)";
    const char* const traversal = "bundle path escapes the bundle root via `..`";
    const char* const empty = "bundle path is empty";
    // Order decides some rows. In a/../../b.wav the first double dot removes a and the second has
    // nothing left to remove, so the path is refused, while a/.. ends with no parts and counts as
    // empty. The text //./ has no parts either, but its leading separator is reported first. A
    // drive prefix is a letter and colon at the very start, so 1:a.wav and a/C:b.wav pass.
    const Case cases[] = {
        {"drums/kick.wav", "drums/kick.wav"},
        {"drums\\kick.wav", "drums/kick.wav"},
        {"./drums//kick.wav/", "drums/kick.wav"},
        {"takes/./drums\\\\kick.wav", "takes/drums/kick.wav"},
        {"a/../b.wav", "b.wav"},
        {"a/b/../../c/d.wav", "c/d.wav"},
        {"1:a.wav", "1:a.wav"},
        {"a/C:b.wav", "a/C:b.wav"},
        {"...", "..."},
        {"../b.wav", traversal},
        {"a/../../b.wav", traversal},
        {"..", traversal},
        {"/a.wav", absolute},
        {"\\a.wav", absolute},
        {"C:a.wav", absolute},
        {"c:\\a.wav", absolute},
        {"x:", absolute},
        {"", empty},
        {".", empty},
        {"a/..", empty},
        {"//./", absolute},
        {"./.", empty},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        auto path = BundlePath::from_text(c.text);
        // One column serves both outcomes, so a path accepted by mistake fails against the refusal
        // text, and the other way round.
        EXPECT_EQ(path ? path->text() : std::string(message(path.error())), c.expected);
    }
    EXPECT_EQ(corvane::document::debug_text(BundlePathError::parent_traversal), "ParentTraversal");
}

TEST(BundlePath, Extension)
{
    // Only the last part of the path counts, so the dot in dir.d gives no extension. A name whose
    // only dot comes first has none either, while a trailing dot gives an empty extension, which
    // differs from nullopt.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"drums/Kick.WAV", "wav"}, {"drums/.wav", std::nullopt}, {"drums/take", std::nullopt},
        {"drums/take.", ""},       {"drums/a.b.Flac", "flac"},   {"dir.d/take", std::nullopt},
        {"take.mp3", "mp3"},
    };
    for (const auto& [text, extension] : cases)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(BundlePath::from_text(text)->file_extension(), extension);
    }
}

TEST(BundlePath, JoinsOntoAFolder)
{
    // An asset's path joins onto the project's assets folder.
    BundlePath path = *BundlePath::from_text("drums/kick.wav");
    EXPECT_EQ(bundle_path_to_file_path(path, "/music/song/assets"), "/music/song/assets/drums/kick.wav");
    // A folder that already ends in a separator gets no second one.
    EXPECT_EQ(bundle_path_to_file_path(path, "/music/song/assets/"), "/music/song/assets/drums/kick.wav");
    // An empty folder leaves the path relative, with no leading separator that would make it
    // absolute.
    EXPECT_EQ(bundle_path_to_file_path(path, ""), "drums/kick.wav");
    EXPECT_EQ(bundle_path_to_file_path(path, "relative"), "relative/drums/kick.wav");
}

} // namespace document_asset_bundle_path_test
