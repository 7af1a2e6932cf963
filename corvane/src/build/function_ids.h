#pragma once
// The ids and the name of a clip's functions in the built module: its own function and its head function.
// Plain functions of the clip's id and name.

#include "corvane/src/document/uuid_id.h"
#include "tarnel/src/hir/id.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvane::build
{

// The text HEAD_DUR read as a big-endian number: a head function's id is its clip's id XOR this.
inline constexpr std::uint64_t head_function_mask = 0x484541445f445552ull;

// The whole id folded into one number: each half read big-endian and mixed with the other through a bijective
// finaliser, so that ids differing anywhere collide only by chance (hand-made and imported ids often share
// one half). The id of all zeros gives 0.
tarnel::hir::FunctionId clip_function_id(const document::ClipId& clip) noexcept;
tarnel::hir::FunctionId head_function_id(const document::ClipId& clip) noexcept;

// The clip's name in snake case; without a usable name, the first eight characters of its hyphenated id.
std::string clip_function_name(const std::optional<std::string>& name, const document::ClipId& clip);

} // namespace corvane::build
