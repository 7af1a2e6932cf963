#pragma once
// A fresh folder under the system's temporary one, removed with everything in it when the test is done, and
// the files below a folder with their bytes, for tests that write real project folders.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace corvane_test
{

class TempFolder
{
public:
    // Named "vessik-<name>-" and six random characters.
    explicit TempFolder(std::string_view name);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Every file below `folder` by its relative name, with its bytes; a missing folder throws.
std::map<std::string, std::string> files_below(const std::filesystem::path& folder);

} // namespace corvane_test
