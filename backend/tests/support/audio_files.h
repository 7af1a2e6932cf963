#pragma once
// Files for tests that read audio from disk: a fresh temporary folder removed with its contents when the test
// ends, and 32-bit float WAVE files written from samples the test chose, so results can be checked against
// the samples themselves.

#include <filesystem>
#include <string_view>
#include <vector>

namespace backend_test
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

// One vector of samples per channel, all of one length, at 48 kHz.
void write_float_wav(const std::filesystem::path& path, const std::vector<std::vector<float>>& channels);

} // namespace backend_test
