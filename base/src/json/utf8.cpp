// UTF-8 checks for the JSON reader and writer. Any thread; no state.

#include "base/src/json/utf8.h"

namespace base::json
{

// Tests text for well-formed UTF-8 with one strict sequence test that both text walks share. That
// test takes the length from the lead byte, narrows the range of the second byte where the lead
// calls for it, and gives 0 on failure. The walks step over bytes below 0x80 themselves, because
// the test gives 0 for those too. On a 0 the check stops with false, while the lossy copy puts in
// a replacement and goes on.
std::size_t utf8_sequence_length(const unsigned char* p, std::size_t available) noexcept
{
    unsigned char lead = p[0];
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;  // overlong forms
        high = lead == 0xed ? 0x9f : 0xbf; // surrogates
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf; // beyond U+10FFFF
    }
    // The length is compared before p[1] is read, so a cut-off sequence is never read past its
    // end: E2 82 at the end of a text needs 3 bytes, has 2 and gives 0.
    if (length == 0 || available < length || p[1] < low || p[1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (p[i] < 0x80 || p[i] > 0xbf)
            return 0;
    return length;
}

bool is_valid_utf8(std::string_view text) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size())
    {
        if (bytes[i] < 0x80)
        {
            ++i;
            continue;
        }
        std::size_t length = utf8_sequence_length(bytes + i, text.size() - i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string utf8_lossy(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
    {
        const std::size_t length = bytes[i] < 0x80 ? 1 : utf8_sequence_length(bytes + i, text.size() - i);
        // Only one byte is given up at a time, so E2 82 41 becomes two replacements and then the
        // intact "A".
        if (length == 0)
        {
            out += "\xef\xbf\xbd";
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

} // namespace base::json
