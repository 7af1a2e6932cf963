#include "backend/tests/support/audio_files.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

namespace backend_test
{
namespace
{

void put_le(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

TempFolder::TempFolder(std::string_view name)
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("vessik-" + std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "making a temporary folder from " + pattern);
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // A test may have taken permissions away below; give them back so everything can go.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void write_float_wav(const std::filesystem::path& path, const std::vector<std::vector<float>>& channels)
{
    const auto count = static_cast<std::uint32_t>(channels.size());
    const std::size_t frames = channels.empty() ? 0 : channels[0].size();
    const std::uint32_t rate = 48000;
    const auto data_bytes = static_cast<std::uint32_t>(frames * count * 4);
    std::string out = "RIFF";
    put_le(out, 4 + 8 + 16 + 8 + data_bytes, 4);
    out += "WAVEfmt ";
    put_le(out, 16, 4);
    put_le(out, 3, 2); // IEEE float
    put_le(out, count, 2);
    put_le(out, rate, 4);
    put_le(out, rate * count * 4, 4);
    put_le(out, count * 4, 2);
    put_le(out, 32, 2);
    out += "data";
    put_le(out, data_bytes, 4);
    for (std::size_t i = 0; i < frames; ++i)
        for (const std::vector<float>& channel : channels)
        {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &channel[i], 4);
            put_le(out, bits, 4);
        }
    std::ofstream(path, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
}

} // namespace backend_test
