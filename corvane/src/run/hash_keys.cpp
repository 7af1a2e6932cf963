// Random hashing keys from the operating system's random source.

#include "corvane/src/run/hash_keys.h"

#include "base/src/stop.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace corvane::run
{

// Fills sixteen bytes straight from the kernel, looping until both keys are complete, and
// otherwise ends the program.
std::array<std::uint64_t, 2> random_hash_keys()
{
    std::array<std::uint64_t, 2> keys{};
    auto* bytes = reinterpret_cast<unsigned char*>(keys.data());
    std::size_t filled = 0;
    while (filled < sizeof keys)
    {
        ssize_t got = ::getrandom(bytes + filled, sizeof keys - filled, 0);
        // A signal can interrupt the call before any byte arrives, which is no failure; filled is
        // unchanged, so the same request is repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            base::fatal_stopf("could not retrieve random bytes for hashing keys: %s", std::strerror(errno));
        filled += static_cast<std::size_t>(got);
    }
    return keys;
}

} // namespace corvane::run
