// UUID generation from getrandom(2) and the hyphenated text form.

#include "base/src/uuid.h"

#include "base/src/stop.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace base
{

Uuid Uuid::new_v4()
{
    // getrandom may hand over fewer bytes than asked or be interrupted by a signal, so the loop
    // asks again for what is left after `filled`.
    std::array<std::uint8_t, 16> bytes{};
    size_t filled = 0;
    while (filled < bytes.size())
    {
        ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            fatal_stopf("could not retrieve random bytes for uuid: %s", std::strerror(errno));
        }
        filled += static_cast<size_t>(got);
    }
    // The low half stays random: 0xab becomes 0x4b, and version() reads the 4 back.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40); // version 4
    // The top two bits become 10, so 0xff turns into 0xbf and 122 random bits remain.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    return Uuid(bytes);
}

void Uuid::append_to(std::string& out) const
{
    static constexpr char digits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i)
    {
        // Two digits a byte put the hyphens after 8, 12, 16 and 20 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        out.push_back(digits[bytes_[i] >> 4]);
        out.push_back(digits[bytes_[i] & 0x0f]);
    }
}

std::string Uuid::to_string() const
{
    std::string out;
    out.reserve(36);
    append_to(out);
    return out;
}

} // namespace base
