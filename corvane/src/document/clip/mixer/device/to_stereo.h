#pragma once
// The to_stereo device: turns a mono signal into two equal channels and has no parameters. Control thread.

#include "corvane/src/document/clip/mixer/device/param_descriptor.h"

#include <optional>
#include <span>
#include <string_view>

namespace corvane::document::clip::mixer::device
{

struct ToStereo
{
    friend constexpr bool operator==(const ToStereo&, const ToStereo&) = default;
};

inline constexpr std::span<const std::string_view> to_stereo_param_keys = {};

inline std::optional<ParamDescriptor> param_descriptor(const ToStereo&, std::string_view) noexcept
{
    return std::nullopt;
}
inline std::optional<ScalarValue> param_value(const ToStereo&, std::string_view) noexcept
{
    return std::nullopt;
}
inline void store_param_value(ToStereo&, std::string_view, const ScalarValue&) noexcept {}

} // namespace corvane::document::clip::mixer::device
