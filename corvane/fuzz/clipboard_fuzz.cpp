// libFuzzer target for pasting: any bytes as clipboard text. A paste refuses with a reason or gives devices;
// what it gives must copy and paste back equal, since the paste has already tidied it. One thread; no state.

#include "corvane/src/document/storage/clipboard/clipboard.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{

void expect(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvane::document::storage::clipboard;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto devices = read_devices(text);
    if (!devices.ok())
    {
        expect(!devices.error().message().empty());
        return 0;
    }
    expect(!devices->empty());
    auto again = read_devices(write_devices(*devices));
    expect(again.ok() && *again == *devices);
    return 0;
}
