// Display texts of the loop's errors.

#include "parvo/src/output/errors.h"

#include <type_traits>

namespace parvo::output
{

namespace
{

// Joins the common prefix, the failure and, if given, its cause. A failed build whose platform
// error reads "busy" gives "Could not start audio loop: Failed to build audio stream: busy".
std::string start_failure(std::string_view what, const host::PlatformError* cause)
{
    std::string text(messages::start_failed);
    text += what;
    if (cause != nullptr)
    {
        // Our platform errors carry their underlying causes inside their own text.
        text += ": ";
        text += cause->text();
    }
    return text;
}

} // namespace

// The pattern must contain "{}", since the tail is taken two characters after the place where it
// was found. The value is inserted as it is and not searched for further placeholders.
std::string fill(std::string_view pattern, std::string_view value)
{
    auto at = pattern.find("{}");
    std::string text(pattern.substr(0, at));
    text += value;
    text += pattern.substr(at + 2);
    return text;
}

std::string AudioLoopError::text() const
{
    return std::visit(
        [](const auto& e) -> std::string
        {
            using E = std::decay_t<decltype(e)>;
            // These tests must be resolved at compile time because members such as rate and frames
            // exist in some alternatives only. The last branch takes whatever is left, today
            // NoSuitableConfig, so a new alternative needs its own branch above it or it silently
            // gets that text.
            if constexpr (std::is_same_v<E, AlreadyRunning>)
                return start_failure(messages::already_running, nullptr);
            else if constexpr (std::is_same_v<E, BuildStreamFailed>)
                return start_failure(messages::build_stream_failed, &e.error);
            else if constexpr (std::is_same_v<E, PlayStreamFailed>)
                return start_failure(messages::play_stream_failed, &e.error);
            else if constexpr (std::is_same_v<E, NoOutputDevice>)
                return std::string(messages::no_output_device);
            else if constexpr (std::is_same_v<E, DeviceNotConnected>)
                return std::string(messages::device_not_connected);
            else if constexpr (std::is_same_v<E, UnsupportedRate>)
                return fill(messages::unsupported_rate, std::to_string(e.rate));
            else if constexpr (std::is_same_v<E, UnsupportedBufferSize>)
                return fill(messages::unsupported_buffer_size, std::to_string(e.frames));
            else if constexpr (std::is_same_v<E, CannotListDevices>)
                return std::string(messages::cannot_list_devices);
            else
                return std::string(messages::no_suitable_config);
        },
        value);
}

std::string AudioStreamError::text() const
{
    if (std::holds_alternative<DeviceGone>(value))
        return std::string(messages::device_gone);
    if (std::holds_alternative<DeviceConfigChanged>(value))
        return std::string(messages::device_config_changed);
    // Other is the one alternative left at this point. A further alternative needs a test above,
    // or std::get would throw std::bad_variant_access here.
    return std::get<Other>(value).text;
}

} // namespace parvo::output
