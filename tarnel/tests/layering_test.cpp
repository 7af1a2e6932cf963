// Tarnel's folders layer one way: a source file includes only its own folder and folders below it, so that
// the operator descriptions, the front end and the optimiser build without the run machine above them.

#include "base/testing/fixture_dirs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace layering_test
{

// Bottom first. A folder not listed takes the rank of its nearest listed parent (run/io is run's).
const std::vector<std::string> layers = {
    "data_type", "ops",     "hir", "hir/typecheck", "mir",     "mir/opt",
    "hir/lower", "program", "run", "std",           "compile",
};

std::optional<std::size_t> rank(std::string folder)
{
    for (;;)
    {
        for (std::size_t i = 0; i < layers.size(); ++i)
            if (layers[i] == folder)
                return i;
        const std::size_t slash = folder.rfind('/');
        if (slash == std::string::npos)
            return std::nullopt;
        folder.resize(slash);
    }
}

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

TEST(Layering, EveryFolderIncludesOnlyFoldersBelowIt)
{
    const std::filesystem::path root = std::filesystem::path(vessik_testing::source_dir()) / "tarnel" / "src";
    const std::string prefix = "#include \"tarnel/src/";
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    {
        if (!entry.is_regular_file())
            continue;
        const std::string file = entry.path().lexically_relative(root).generic_string();
        const std::optional<std::size_t> own = rank(folder_of(file));
        ASSERT_TRUE(own) << file << " is in a folder with no layer";
        ++files;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
        {
            if (line.rfind(prefix, 0) != 0)
                continue;
            const std::string included =
                line.substr(prefix.size(), line.find('"', prefix.size()) - prefix.size());
            const std::optional<std::size_t> theirs = rank(folder_of(included));
            ASSERT_TRUE(theirs) << file << " includes " << included << ", in a folder with no layer";
            if (*theirs > *own)
                ADD_FAILURE() << file << " includes " << included << " from a folder above its own";
        }
    }
    EXPECT_GT(files, 100u);
}

} // namespace layering_test
