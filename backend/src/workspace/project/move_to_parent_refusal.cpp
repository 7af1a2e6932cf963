// The catalogue of refused moves to the parent clip.

#include "backend/src/workspace/project/move_to_parent_refusal.h"

#include "corvane/src/document/debug_text.h"

#include <array>
#include <string_view>

namespace backend::workspace::project
{

namespace
{

struct RefusalRow
{
    std::string_view name;
    std::string_view text; // empty for DrivenParams, whose text depends on its count
};

constexpr std::array<RefusalRow, 14> refusal_rows = {{
    {"Send", "A send can't move to another clip."},
    {"NotOnOutput", "Only devices on one of the clip's outputs can move to its parent."},
    {"SendAfter", "A send comes after this device, and a send can't move to another clip."},
    {"ChannelTypeError", "This channel has a type error. Fix it before moving devices off it."},
    {"DrivenParams", ""},
    {"ReadsPosition", "A device that would move follows this clip's timing, so in the parent it would follow "
                      "the parent's instead."},
    {"Public", "This clip is public, so a game playing it would hear its output change."},
    {"NotRouted", "No clip routes this output into a channel."},
    {"RoutedToSeveralChannels",
     "This output is routed into more than one channel, so there's no one channel to move to."},
    {"RoutedIntoItself", "This output is routed back into its own clip."},
    {"SharedChannel",
     "The parent's channel also mixes in other sources, which the moved devices would then process too."},
    {"SentInto",
     "Other channels send into the parent's channel, which the moved devices would then process too."},
    {"ParentChannelTypeError",
     "The parent's channel has a type error. Fix it before moving devices onto it."},
    {"IncompatibleParentChannel", "The parent's channel can't take this output's type."},
}};

} // namespace

std::string move_to_parent_refusal(const MoveToParentRefusal& refusal)
{
    if (refusal.kind != MoveToParentRefusalKind::driven_params)
        return std::string(refusal_rows[static_cast<std::size_t>(refusal.kind)].text);
    bool one = refusal.driven == 1;
    std::string text = one ? "A parameter that would move is"
                           : std::to_string(refusal.driven) + " parameters that would move are";
    text += " driven from inside this clip, which the parent can't reach. Disconnect ";
    text += one ? "it" : "them";
    text += " first.";
    return text;
}

void write_debug(corvane::document::DebugWriter& writer, const MoveToParentRefusal& refusal)
{
    std::string_view name = refusal_rows[static_cast<std::size_t>(refusal.kind)].name;
    if (refusal.kind == MoveToParentRefusalKind::driven_params)
        writer.tuple(name).field(refusal.driven).finish();
    else
        writer.unit(name);
}

} // namespace backend::workspace::project
