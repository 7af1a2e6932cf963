/*
 * Makes a uniquely named temporary folder that lives as long as its object, and reads a folder's
 * files into a map so that tests can compare whole trees.
 */
#include "corvane/tests/document/temp_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

namespace corvane_test
{

namespace fs = std::filesystem;

TempFolder::TempFolder(std::string_view name)
{
    std::string pattern = (fs::temp_directory_path() / ("vessik-" + std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "making a temporary folder from " + pattern);
    // mkdtemp has replaced the six X's in place, so the buffer now holds the real path.
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    // With an error code, a failed removal doesn't throw out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::map<std::string, std::string> files_below(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
        {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            files[fs::relative(entry.path(), folder).string()] = bytes.str();
        }
    return files;
}

} // namespace corvane_test
