// Platform errors: the text is cut to the fixed buffer without splitting a UTF-8 sequence.

#include "parvo/src/host/host.h"

#include <algorithm>
#include <cstring>

namespace parvo::host
{

PlatformError::PlatformError(PlatformErrorKind kind, std::string_view text) noexcept : kind_(kind)
{
    std::size_t length = std::min(text.size(), capacity);
    // Back off continuation bytes so that a cut never leaves half a character.
    if (length < text.size())
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    std::memcpy(text_, text.data(), length);
    length_ = static_cast<std::uint8_t>(length);
}

PlatformError::PlatformError(PlatformErrorKind kind, std::string_view what, std::string_view detail) noexcept
{
    // One byte beyond the capacity shows the plain constructor that the text was cut.
    char joined[capacity + 1];
    std::size_t length = 0;
    for (std::string_view part : {what, std::string_view(": "), detail})
    {
        std::size_t take = std::min(part.size(), sizeof joined - length);
        std::memcpy(joined + length, part.data(), take);
        length += take;
    }
    *this = PlatformError(kind, std::string_view(joined, length));
}

} // namespace parvo::host
