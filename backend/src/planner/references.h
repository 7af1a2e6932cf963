#pragma once
// The edits that remove every reference inside a clip to a part a mutation removes, and those that give a
// copied instance the connections of the one it copies. They read the clip and never refuse; the edits are
// not passed through the clip-edit check, since they undo references that exist. State thread.

#include "backend/src/workspace/project/document/document_edit.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/uuid_id.h"

#include <span>
#include <variant>
#include <vector>

namespace backend::planner
{

namespace cd = corvane::document;

// The part of one clip that a mutation removes.
struct ReferenceTarget
{
    struct Channel
    {
        cd::ChannelId channel;
        friend bool operator==(const Channel&, const Channel&) = default;
    };
    struct Step
    {
        cd::ChannelId channel;
        cd::StepId step;
        friend bool operator==(const Step&, const Step&) = default;
    };
    struct ClipInput
    {
        cd::ClipInputId input;
        friend bool operator==(const ClipInput&, const ClipInput&) = default;
    };
    struct Modulator
    {
        cd::ModulatorId modulator;
        friend bool operator==(const Modulator&, const Modulator&) = default;
    };
    struct Instance
    {
        cd::InstanceId instance;
        friend bool operator==(const Instance&, const Instance&) = default;
    };
    struct CoreInput
    {
        cd::CoreInputId input;
        friend bool operator==(const CoreInput&, const CoreInput&) = default;
    };

    std::variant<Channel, Step, ClipInput, Modulator, Instance, CoreInput> value;

    friend bool operator==(const ReferenceTarget&, const ReferenceTarget&) = default;
};

// The clip edits on `clip_id` (the id of `clip`) that drop every reference to `target`, to be applied before
// the edit that removes it: the sources driving or drawn from it in the routing table's order, then the
// bases, then the channel routes feeding a removed channel or coming from a removed instance, then the sends
// of other channels into a removed channel in channel and step order. An instance's targets include the core
// input its stack layer or random option owns. A channel listed without a record stops the program.
std::vector<workspace::project::document::DocumentEdit>
collect_reference_edits(const cd::clip::Clip& clip, const cd::ClipId& clip_id, const ReferenceTarget& target);

// The edits of each listed core input or instance in list order, one list after the other.
std::vector<workspace::project::document::DocumentEdit>
collect_reference_edits(const cd::clip::Clip& clip, const cd::ClipId& clip_id,
                        std::span<const cd::CoreInputId> inputs);
std::vector<workspace::project::document::DocumentEdit>
collect_reference_edits(const cd::clip::Clip& clip, const cd::ClipId& clip_id,
                        std::span<const cd::InstanceId> instances);

// The edits that give `copy` the bases, then the modulation sources (appended, mappings kept), of every input
// and context target of `copied`, then its outputs' channel routes. Values travel with the instance record.
std::vector<workspace::project::document::DocumentEdit>
copy_instance_connections(const cd::clip::Clip& clip, const cd::ClipId& clip_id, const cd::InstanceId& copied,
                          const cd::InstanceId& copy);

} // namespace backend::planner
