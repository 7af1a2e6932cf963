// Names and state keys of the built program.

#include "corvane/src/build/naming.h"

namespace corvane::build
{

namespace
{

constexpr std::uint64_t zero_key_replacement = 0x2545F4914F6CDD1Dull;

} // namespace

std::string snake_case(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool pending_separator = false;
    for (char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        const bool upper = byte >= 'A' && byte <= 'Z';
        const bool kept =
            upper || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte >= 0x80;
        if (!kept)
        {
            pending_separator = true;
            continue;
        }
        if (pending_separator && !out.empty())
            out.push_back('_');
        pending_separator = false;
        out.push_back(upper ? static_cast<char>(byte - 'A' + 'a') : c);
    }
    return out;
}

std::optional<std::string> snake_name(const std::optional<std::string>& name)
{
    if (!name)
        return std::nullopt;
    std::string snake = snake_case(*name);
    if (snake.empty())
        return std::nullopt;
    return snake;
}

std::string name_or_prefixed_id(const std::optional<std::string>& name, std::string_view prefix,
                                const base::Uuid& id)
{
    if (std::optional<std::string> snake = snake_name(name))
        return std::move(*snake);
    std::string text(prefix);
    text += id.to_string();
    return snake_case(text);
}

tarnel::hir::StateKey state_key_of(const base::Uuid& id) noexcept
{
    std::uint64_t key = 0;
    for (std::size_t i = 8; i < 16; ++i)
        key = key << 8 | id.bytes()[i];
    return tarnel::hir::StateKey(key == 0 ? zero_key_replacement : key);
}

} // namespace corvane::build
