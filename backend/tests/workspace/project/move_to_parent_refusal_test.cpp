// Refused moves to the parent clip: every variant's text and debug text, and the count-dependent text.

#include "backend/src/workspace/project/move_to_parent_refusal.h"

#include "corvane/src/document/debug_text.h"

#include <gtest/gtest.h>

#include <string>

namespace workspace_project_move_to_parent_refusal_test
{

using backend::workspace::project::MoveToParentRefusal;
using backend::workspace::project::MoveToParentRefusalKind;
using corvane::document::debug_text;
using corvane::document::debug_text_multi_line;
using K = MoveToParentRefusalKind;

// Rows stand in the order of the enum's numeric values, from `send` at 0 to
// `incompatible_parent_channel` at 13, because the loop compares each row's position with its
// kind. A kind inserted in the middle shifts the later ones, so its row has to go in at the same
// place.
TEST(MoveToParentRefusal, EveryVariantHasItsTextAndForm)
{
    struct Case
    {
        // Most rows build this from the kind alone; the driven-parameter row goes through
        // `driven_params`, since that refusal also carries a count.
        MoveToParentRefusal refusal;
        std::string form;
        std::string text;
    };
    const Case cases[] = {
        {{K::send}, "Send", "A send can't move to another clip."},
        {{K::not_on_output},
         "NotOnOutput",
         "Only devices on one of the clip's outputs can move to its parent."},
        {{K::send_after},
         "SendAfter",
         "A send comes after this device, and a send can't move to another clip."},
        {{K::channel_type_error},
         "ChannelTypeError",
         "This channel has a type error. Fix it before moving devices off it."},
        {MoveToParentRefusal::driven_params(1), "DrivenParams(1)",
         "A parameter that would move is driven from inside this clip, which the parent can't reach. "
         "Disconnect "
         "it first."},
        {{K::reads_position},
         "ReadsPosition",
         "A device that would move follows this clip's timing, so in the parent it would follow the parent's "
         "instead."},
        {{K::public_clip},
         "Public",
         "This clip is public, so a game playing it would hear its output change."},
        {{K::not_routed}, "NotRouted", "No clip routes this output into a channel."},
        {{K::routed_to_several_channels},
         "RoutedToSeveralChannels",
         "This output is routed into more than one channel, so there's no one channel to move to."},
        {{K::routed_into_itself}, "RoutedIntoItself", "This output is routed back into its own clip."},
        {{K::shared_channel},
         "SharedChannel",
         "The parent's channel also mixes in other sources, which the moved devices would then process too."},
        {{K::sent_into},
         "SentInto",
         "Other channels send into the parent's channel, which the moved devices would then process too."},
        {{K::parent_channel_type_error},
         "ParentChannelTypeError",
         "The parent's channel has a type error. Fix it before moving devices onto it."},
        {{K::incompatible_parent_channel},
         "IncompatibleParentChannel",
         "The parent's channel can't take this output's type."},
    };
    for (std::size_t code = 0; code < std::size(cases); ++code)
    {
        const Case& c = cases[code];
        // Failed expectations don't stop the loop, so the trace tells which variant a failure
        // belongs to.
        SCOPED_TRACE(c.form);
        // Ties the row to the enum value: `driven_params(1)` sits in row 4, so its kind must
        // convert to 4.
        EXPECT_EQ(static_cast<std::size_t>(c.refusal.kind), code);
        EXPECT_EQ(move_to_parent_refusal(c.refusal), c.text);
        EXPECT_EQ(debug_text(c.refusal), c.form);
    }
}

// The table above covers a count of 1, which reads "A parameter" and "it". Here 2 and 0 must both
// give the plural sentence with the number in front and "them" at the end.
TEST(MoveToParentRefusal, SeveralDrivenParametersAreCounted)
{
    MoveToParentRefusal two = MoveToParentRefusal::driven_params(2);
    EXPECT_EQ(move_to_parent_refusal(two),
              "2 parameters that would move are driven from inside this clip, which "
              "the parent can't reach. Disconnect them first.");
    // Zero takes the plural form too, so the singular wording belongs to exactly 1 and not to
    // everything below 2.
    EXPECT_EQ(move_to_parent_refusal(MoveToParentRefusal::driven_params(0)),
              "0 parameters that would move are driven from inside this clip, which the parent can't reach. "
              "Disconnect them first.");
    // The multi-line form puts the count on a line of its own, indented by four spaces and
    // followed by a comma, where the one-line form would read `DrivenParams(2)`.
    EXPECT_EQ(debug_text_multi_line(two), "DrivenParams(\n    2,\n)");
}

} // namespace workspace_project_move_to_parent_refusal_test
