/*
 * Empties settle_ before calling it, so a repeated or re-entrant call finds nothing to settle; the
 * destructor and move assignment can therefore reject unconditionally.
 */
#include "bridge/src/platform/resolver.h"

#include "bridge/src/platform/page_message.h"

namespace bridge::platform
{

Resolver& Resolver::operator=(Resolver&& other) noexcept
{
    // Without this test, a self-move would reject its own pending call.
    if (this != &other)
    {
        reject(text::dropped);
        settle_ = std::exchange(other.settle_, nullptr);
    }
    return *this;
}

Resolver::~Resolver()
{
    reject(text::dropped);
}

void Resolver::resolve(std::string json)
{
    if (auto settle = std::exchange(settle_, nullptr))
        settle(true, std::move(json));
}

void Resolver::reject(std::string_view message)
{
    if (auto settle = std::exchange(settle_, nullptr))
        settle(false, json_string(message));
}

} // namespace bridge::platform
