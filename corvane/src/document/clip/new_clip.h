#pragma once
// What kind of clip a new-clip request makes, with what the planner fills in before the clip is made, and
// the refusal of an audio clip on an asset the registry lacks. Plain values.

#include "corvane/src/document/clip/core/choice/choice_core.h"
#include "corvane/src/document/uuid_id.h"

#include <variant>

namespace corvane::document::clip
{

struct NewClipArgs
{
    struct Audio
    {
        AssetId asset_id;
        friend bool operator==(const Audio&, const Audio&) = default;
    };
    struct Sequence
    {
        friend bool operator==(const Sequence&, const Sequence&) = default;
    };
    struct Choice
    {
        // Filled in by the planner.
        core::choice::ChoiceMode mode;
        friend bool operator==(const Choice&, const Choice&) = default;
    };
    struct Loop
    {
        friend bool operator==(const Loop&, const Loop&) = default;
    };
    struct Stack
    {
        friend bool operator==(const Stack&, const Stack&) = default;
    };
    struct Notes
    {
        friend bool operator==(const Notes&, const Notes&) = default;
    };
    struct Timeline
    {
        // The new timeline's first lane, drawn by the planner.
        LaneId first_lane;
        friend bool operator==(const Timeline&, const Timeline&) = default;
    };

    // Tagged "kind", in this order.
    std::variant<Audio, Sequence, Choice, Loop, Stack, Notes, Timeline> value;

    friend bool operator==(const NewClipArgs&, const NewClipArgs&) = default;
};

// An audio clip names an asset the registry does not hold; the planner passes it on unchanged.
struct UnknownAsset
{
    AssetId asset;

    friend bool operator==(const UnknownAsset&, const UnknownAsset&) = default;
};

} // namespace corvane::document::clip
