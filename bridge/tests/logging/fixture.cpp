/*
 * Implements the fixtures as pairs: a constructor takes something from the system and the
 * destructor gives it back, be it a folder, the old values of variables or an open file. The
 * environment belongs to the whole process, so a ScopedEnvironment affects other threads too. The
 * free functions read back what a test left on disk, in a form that can be compared.
 */
#include "bridge/tests/logging/fixture.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace bridge_test
{

namespace fs = std::filesystem;

TempFolder::TempFolder(std::string_view name)
{
    std::string pattern = (fs::temp_directory_path() / ("vessik-" + std::string(name) + "-XXXXXX")).string();
    // mkdtemp writes the name it chose over the six X's, so it needs the string's own buffer, and
    // pattern then holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "making a temporary folder from " + pattern);
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    // With an error code remove_all reports failure instead of throwing, which must not happen in
    // a destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

namespace
{

void set_variable(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
    // The C library may keep the zone it has already read, so a change of TZ needs this call to
    // take effect.
    if (name == "TZ")
        ::tzset();
}

} // namespace

ScopedEnvironment::ScopedEnvironment(
    std::initializer_list<std::pair<const char*, std::optional<std::string>>> values)
{
    for (const auto& [name, value] : values)
    {
        const char* old = std::getenv(name);
        // Copies the old value before the change, because setenv may invalidate the pointer from
        // getenv.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        set_variable(name, value);
    }
}

ScopedEnvironment::~ScopedEnvironment()
{
    // Backwards, so that a name listed twice ends with its value from before the first change.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
        set_variable(it->first, it->second);
}

CapturedOutput::CapturedOutput() : file_(std::tmpfile())
{
    if (file_ == nullptr)
        throw std::system_error(errno, std::generic_category(), "tmpfile");
}

CapturedOutput::~CapturedOutput()
{
    std::fclose(file_);
}

std::string CapturedOutput::text() const
{
    std::string text;
    char buffer[4096];
    off_t offset = 0;
    while (true)
    {
        // pread leaves the file position alone, so the stream can go on writing and text() can be
        // called again. An error ends the loop like the end of the file.
        ssize_t got = ::pread(::fileno(file_), buffer, sizeof buffer, offset);
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size())
    {
        // A final newline adds no empty line: "a\nb" and "a\nb\n" both give two lines, and empty
        // text gives none.
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> entry_names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The directory is listed in no particular order.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace bridge_test
