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

} // namespace parvo::host
