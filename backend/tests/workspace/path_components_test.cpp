// Paths compared by components: spellings of one folder match, other folders and other letter cases do not,
// a folder holds what lies under it by whole components, and nothing is resolved.

#include "backend/src/workspace/path_components.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace workspace_path_components_test
{

using backend::workspace::path_holds;
using backend::workspace::same_path_components;

// Runs two path comparisons over tables of strings, creating no folders because the answers depend
// on the text alone. Equality is asked in both directions, while containment has a direction and
// is asked once.
struct PathCase
{
    std::string a;
    std::string b;
    bool same;
};

TEST(SamePathComponents, IgnoresSeparatorsAndDotPartsOnly)
{
    // A part of ".." is kept as a component, so "/music/song/assets/.." has four parts below the
    // root and doesn't match "/music/song". Empty and "." both leave no components and match,
    // while "/" still has its root and differs from "".
    const std::vector<PathCase> cases = {
        {"/music/song", "/music/song", true},
        {"/music/song", "/music/song/", true},
        {"/music//song", "/music/song", true},
        {"/music/./song/.", "/music/song", true},
        {"./song", "song", true},
        {"/music/song", "/music/Song", false},
        {"/music/song", "music/song", false},
        {"/music/song", "/music/song/assets", false},
        {"/music/song/assets/..", "/music/song", false},
        {"/music/song", "/music/songs", false},
        {"", ".", true},
        {"/", "//", true},
        {"/", "", false},
    };
    for (const PathCase& test : cases)
    {
        SCOPED_TRACE(test.a + " | " + test.b);
        EXPECT_EQ(same_path_components(test.a, test.b), test.same);
        EXPECT_EQ(same_path_components(test.b, test.a), test.same);
    }
}

struct HoldsCase
{
    std::string outer;
    std::string inner;
    bool holds;
};

TEST(PathHolds, ComparesWholeComponentsFromTheStart)
{
    // A path holds itself, and the root holds any absolute path. "/music/songs/assets" begins with
    // the text "/music/song", yet "songs" is not the component "song", so it lies outside.
    const std::vector<HoldsCase> cases = {
        {"/music/song", "/music/song", true},
        {"/music/song", "/music/song/assets/takes", true},
        {"/music/song/", "/music//song/./assets", true},
        {"/", "/music", true},
        {"/music/song/assets", "/music/song", false},
        {"/music/song", "/music/songs/assets", false},
        {"/music/song", "/music/Song/assets", false},
        {"/music/song", "music/song/assets", false},
    };
    for (const HoldsCase& test : cases)
    {
        SCOPED_TRACE(test.outer + " | " + test.inner);
        EXPECT_EQ(path_holds(test.outer, test.inner), test.holds);
    }
}

} // namespace workspace_path_components_test
