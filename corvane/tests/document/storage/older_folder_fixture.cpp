#include "corvane/tests/document/storage/older_folder_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace corvane_test
{

std::string older_folder_path(int version)
{
    return std::string(VESSIK_TEST_DIR) + "/document/storage/older_folders/v" + std::to_string(version);
}

FakeFolder older_folder(int version)
{
    const std::filesystem::path root = older_folder_path(version);
    FakeFolder folder;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        folder.add(entry.path().lexically_relative(root).generic_string(), bytes.str());
    }
    return folder;
}

} // namespace corvane_test
