// Function ids and names of clips.

#include "corvane/src/build/function_ids.h"

#include "corvane/src/build/naming.h"

namespace corvane::build
{

tarnel::hir::FunctionId clip_function_id(const document::ClipId& clip) noexcept
{
    std::uint64_t id = 0;
    for (std::size_t i = 8; i < 16; ++i)
        id = id << 8 | clip.uuid.bytes()[i];
    return tarnel::hir::FunctionId(id);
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
