#pragma once
// Why a device cannot move to the parent clip, with the text the user is shown. Plain value.

#include <cstdint>
#include <string>

namespace corvane::document
{
class DebugWriter;
} // namespace corvane::document

namespace backend::workspace::project
{

// In declaration order.
enum class MoveToParentRefusalKind : std::uint8_t
{
    send,
    not_on_output,
    send_after,
    channel_type_error,
    driven_params,
    reads_position,
    public_clip,
    not_routed,
    routed_to_several_channels,
    routed_into_itself,
    shared_channel,
    sent_into,
    parent_channel_type_error,
    incompatible_parent_channel,
};

struct MoveToParentRefusal
{
    MoveToParentRefusalKind kind = MoveToParentRefusalKind::send;
    // How many moving parameters are driven from inside the clip; DrivenParams only.
    std::uint64_t driven = 0;

    static MoveToParentRefusal driven_params(std::uint64_t count) noexcept
    {
        return {MoveToParentRefusalKind::driven_params, count};
    }

    friend bool operator==(const MoveToParentRefusal&, const MoveToParentRefusal&) = default;
};

// "A send can't move to another clip.", "2 parameters that would move are driven from inside this clip, …".
std::string move_to_parent_refusal(const MoveToParentRefusal& refusal);

// "Send", "DrivenParams(2)", "IncompatibleParentChannel".
void write_debug(corvane::document::DebugWriter& writer, const MoveToParentRefusal& refusal);

} // namespace backend::workspace::project
