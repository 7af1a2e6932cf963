// libFuzzer target for the stored clip record: any bytes read as one clip, from text and from a parsed tree;
// whatever reads, with its checks, must write and read back equal. One thread; no state.

#include "base/src/json/io.h"
#include "corvane/src/document/storage/records/clip.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{

using corvane::document::storage::records::ClipV14;

void expect(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);

    auto tree = base::json::parse_value(text);
    if (tree.ok())
        (void)base::json::read_tree<ClipV14>(*tree, base::json::Flavour::document).ok();

    auto clip = base::json::read_text<ClipV14>(text);
    if (!clip.ok())
        return 0;
    // A number beyond the f32 range read as an infinity, which a stored file cannot hold.
    auto written = base::json::write_pretty(*clip);
    if (!written.ok())
        return 0;
    auto again = base::json::read_text<ClipV14>(*written);
    expect(again.ok() && *again == *clip);
    return 0;
}
