// libFuzzer target for opening a project folder: the input is a folder in memory. Its parts, split at each
// byte 0x01, are "document.json", "clips.json", "assets.json" and "clip_tree.json" in this order, then clip
// files, each a name and its bytes split at the first byte 0x02. A folder reads into a stored document or
// refuses with a message; the same folder reads the same way twice. One thread; no state.

#include "corvane/src/document/storage/read_bundle.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/storage/fake_folder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{

void expect(bool condition)
{
    if (!condition)
        std::abort();
}

corvane_test::FakeFolder folder_of(std::string_view input)
{
    constexpr std::array<std::string_view, 4> named = {"document.json", "clips.json", "assets.json",
                                                       "clip_tree.json"};
    corvane_test::FakeFolder folder;
    for (std::size_t part = 0; !input.empty() || part == 0; ++part)
    {
        const std::size_t end = input.find('\x01');
        const std::string_view bytes = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        if (part < named.size())
            folder.add(std::string(named[part]), std::string(bytes));
        else
        {
            const std::size_t split = bytes.find('\x02');
            if (split != std::string_view::npos)
                folder.add(std::string(bytes.substr(0, split)), std::string(bytes.substr(split + 1)));
        }
        if (end == std::string_view::npos)
            break;
    }
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvane::document::storage;
    const corvane_test::FakeFolder folder =
        folder_of(std::string_view(reinterpret_cast<const char*>(data), size));
    auto first = read_bundle(folder);
    auto second = read_bundle(folder);
    expect(first.ok() == second.ok());
    if (!first.ok())
    {
        expect(!first.error().message().empty());
        expect(first.error() == second.error());
        return 0;
    }
    expect(*first == *second);
    return 0;
}
