#pragma once
// Test fixtures for logging: a temporary folder, environment variables set for one test, and an output
// (standing in for standard output or error) whose text the test reads back.

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bridge_test
{

class TempFolder
{
public:
    explicit TempFolder(std::string_view name);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sets (or, with nothing, unsets) variables and puts the old values back when done; TZ takes effect at once.
class ScopedEnvironment
{
public:
    ScopedEnvironment(std::initializer_list<std::pair<const char*, std::optional<std::string>>> values);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// An anonymous temporary file to pass where logging takes standard output or error.
class CapturedOutput
{
public:
    CapturedOutput();
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    std::FILE* file() const { return file_; }
    // What has been written out of the stream's buffer so far.
    std::string text() const;

private:
    std::FILE* file_;
};

std::string read_file(const std::filesystem::path& path);
std::vector<std::string> split_lines(const std::string& text);
// The names of a folder's entries, sorted.
std::vector<std::string> entry_names(const std::filesystem::path& folder);

} // namespace bridge_test
