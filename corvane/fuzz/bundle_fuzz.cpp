// libFuzzer target for opening a project folder: the input is a folder in memory. Its parts, split at each
// byte 0x01, are "document.json", "clips.json", "assets.json" and "clip_tree.json" in this order, then clip
// files, each a name and its bytes split at the first byte 0x02. A folder reads into a stored document and
// upgrades to the current version, or refuses with a message; the same folder reads and upgrades the same way
// twice when the upgrade draws the same ids. One thread; no state but the silent log sink installed at start.

#include "base/src/log.h"
#include "corvane/src/document/storage/read_bundle.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/src/document/storage/upgrade/upgrade.h"
#include "corvane/tests/document/storage/fake_folder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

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

// Formats every record as the stderr sink would and keeps none: a folder that skips a clip logs a line per
// clip, and writing millions of them would slow the runs and bury libFuzzer's own report. Every level is
// enabled and each line is still formatted, so that the sanitizers see the logging of read bytes too.
class SilentSink final : public base::log::Sink
{
public:
    bool enabled(base::log::Level, std::string_view) const override { return true; }
    void write(const base::log::Record& record) override { (void)base::log::format_plain(record); }
};

// Ids counted from one, so that two upgrades of one document draw the same ones.
class CountedIds final : public corvane::document::storage::upgrade::IdSource
{
public:
    base::Uuid next() override
    {
        std::array<std::uint8_t, 16> bytes{};
        ++drawn_;
        for (std::size_t i = 0; i < 8; ++i)
            bytes[15 - i] = static_cast<std::uint8_t>(drawn_ >> (8 * i));
        bytes[6] = 0x40;
        bytes[8] = 0x80;
        return base::Uuid(bytes);
    }

private:
    std::uint64_t drawn_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static SilentSink sink;
    base::log::set_sink(&sink);
    return 0;
}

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

    CountedIds first_ids;
    CountedIds second_ids;
    auto first_upgraded = upgrade::upgrade(std::move(*first), first_ids);
    auto second_upgraded = upgrade::upgrade(std::move(*second), second_ids);
    expect(first_upgraded.ok() == second_upgraded.ok());
    if (!first_upgraded.ok())
    {
        expect(!first_upgraded.error().message().empty());
        expect(first_upgraded.error() == second_upgraded.error());
        return 0;
    }
    expect(*first_upgraded == *second_upgraded);
    return 0;
}
