// Function ids and names of clips.

#include "corvane/src/build/function_ids.h"

#include "corvane/src/build/naming.h"

namespace corvane::build
{

namespace
{

// The 64-bit finaliser of SplitMix64: a bijection that spreads every input bit over the output.
std::uint64_t mix_function_bits(std::uint64_t x) noexcept
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x;
}

} // namespace

tarnel::hir::FunctionId clip_function_id(const document::ClipId& clip) noexcept
{
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    for (std::size_t i = 0; i < 8; ++i)
    {
        high = high << 8 | clip.uuid.bytes()[i];
        low = low << 8 | clip.uuid.bytes()[i + 8];
    }
    return tarnel::hir::FunctionId(mix_function_bits(low ^ mix_function_bits(high)));
}

tarnel::hir::FunctionId head_function_id(const document::ClipId& clip) noexcept
{
    return tarnel::hir::FunctionId(clip_function_id(clip).value ^ head_function_mask);
}

std::string clip_function_name(const std::optional<std::string>& name, const document::ClipId& clip)
{
    if (std::optional<std::string> snake = snake_name(name))
        return std::move(*snake);
    return clip.to_string().substr(0, 8);
}

} // namespace corvane::build
