/*
 * Pairs plain records with constexpr json_record tables that bind each member to its JSON key.
 * read_mutation_body value-initialises such a record and fills it through its table, so a member
 * and its table entry have to change together. Three templates build the tables of the insert,
 * remove and move edits, while the two mode edits and the loop's child replacement spell out their
 * own. Ids go through request::RequestId; indexes and modes are read by their own types. The
 * records hold no check of an index against a list.
 */
#pragma once
// The edits of the children of sequence, choice, loop and stack clips and of the choice's and loop's modes,
// each a record read from a mutation's body. A child is an instance the sender names: a new one in an insert
// or replace, an existing one otherwise. Any thread; tables are constants.

#include "backend/src/protocol/request/clip_values.h"
#include "backend/src/protocol/request/ids.h"
#include "backend/src/protocol/request/model_codecs.h"
#include "base/src/json/record.h"

#include <cstdint>
#include <type_traits>

namespace backend::protocol::project_mutation
{

// Carries two ids for the child: clip says which clip is placed, and instance is the id given to
// this placement, by which the remove and move edits later address it.
struct SequenceInsertStage
{
    corvane::document::ClipId sequence;
    corvane::document::ClipId clip;
    corvane::document::InstanceId instance;
    // The record does not bound this by the length of the list; the zero is just the value before
    // reading.
    std::uint32_t index = 0;
    friend bool operator==(const SequenceInsertStage&, const SequenceInsertStage&) = default;
};

// Needs neither clip nor index, since the instance id alone picks the child wherever it now stands
// in the list.
struct SequenceRemoveStage
{
    corvane::document::ClipId sequence;
    corvane::document::InstanceId instance;
    friend bool operator==(const SequenceRemoveStage&, const SequenceRemoveStage&) = default;
};

// The child is found by its instance id, so index is free to mean the destination and no source
// position is sent.
struct SequenceMoveStage
{
    corvane::document::ClipId sequence;
    corvane::document::InstanceId instance;
    std::uint32_t index = 0;
    friend bool operator==(const SequenceMoveStage&, const SequenceMoveStage&) = default;
};

// The container member is named after its kind, which is why the table templates take a pointer to
// it as a parameter, while clip, instance and index are reached by name through R.
struct ChoiceInsertOption
{
    corvane::document::ClipId choice;
    corvane::document::ClipId clip;
    corvane::document::InstanceId instance;
    std::uint32_t index = 0;
    friend bool operator==(const ChoiceInsertOption&, const ChoiceInsertOption&) = default;
};

struct ChoiceRemoveOption
{
    corvane::document::ClipId choice;
    corvane::document::InstanceId instance;
    friend bool operator==(const ChoiceRemoveOption&, const ChoiceRemoveOption&) = default;
};

struct ChoiceMoveOption
{
    corvane::document::ClipId choice;
    corvane::document::InstanceId instance;
    std::uint32_t index = 0;
    friend bool operator==(const ChoiceMoveOption&, const ChoiceMoveOption&) = default;
};

struct ChoiceSetMode
{
    corvane::document::ClipId choice;
    // This is the request's own mode type, whereas LoopSetMode holds the document's LoopMode
    // directly.
    request::ChoiceMode mode = request::ChoiceMode::selection;
    friend bool operator==(const ChoiceSetMode&, const ChoiceSetMode&) = default;
};

struct LoopSetMode
{
    corvane::document::ClipId loop;
    corvane::document::clip::core::loop::LoopMode mode =
        corvane::document::clip::core::loop::LoopMode::forever;
    friend bool operator==(const LoopSetMode&, const LoopSetMode&) = default;
};

// The new instance takes the place of the loop's child, if it had one.
struct LoopReplaceChild
{
    corvane::document::ClipId loop;
    // A clip id, in the part that clip plays in the insert edits; the placement's id is the
    // separate instance member. There is no index, as a loop has one child rather than a list.
    corvane::document::ClipId child;
    corvane::document::InstanceId instance;
    friend bool operator==(const LoopReplaceChild&, const LoopReplaceChild&) = default;
};

// The members clip, instance and index must keep the same names in all three insert records,
// because insert_child_record names them as &R::clip, &R::instance and &R::index.
struct StackInsertLayer
{
    corvane::document::ClipId stack;
    corvane::document::ClipId clip;
    corvane::document::InstanceId instance;
    std::uint32_t index = 0;
    friend bool operator==(const StackInsertLayer&, const StackInsertLayer&) = default;
};

struct StackRemoveLayer
{
    corvane::document::ClipId stack;
    corvane::document::InstanceId instance;
    friend bool operator==(const StackRemoveLayer&, const StackRemoveLayer&) = default;
};

struct StackMoveLayer
{
    corvane::document::ClipId stack;
    corvane::document::InstanceId instance;
    std::uint32_t index = 0;
    friend bool operator==(const StackMoveLayer&, const StackMoveLayer&) = default;
};

// The insert, remove and move edits of the three kinds of list differ in the container's key only.
template <class R, auto container>
constexpr auto insert_child_record(std::string_view name, std::string_view container_key)
{
    using base::json::field;
    using request::RequestId;
    // With SequenceInsertStage and "sequence", the table has the keys "sequence", "clip",
    // "instance" and "index", the first three read as ids. The member pointer is a template
    // argument because field takes it as one.
    return base::json::record<R>(name, field<container, RequestId>(container_key),
                                 field<&R::clip, RequestId>("clip"),
                                 field<&R::instance, RequestId>("instance"), field<&R::index>("index"));
}

template <class R, auto container>
constexpr auto remove_child_record(std::string_view name, std::string_view container_key)
{
    using base::json::field;
    using request::RequestId;
    return base::json::record<R>(name, field<container, RequestId>(container_key),
                                 field<&R::instance, RequestId>("instance"));
}

template <class R, auto container>
constexpr auto move_child_record(std::string_view name, std::string_view container_key)
{
    using base::json::field;
    using request::RequestId;
    // Unlike the insert table this has no "clip" entry: a move keeps the child's existing
    // instance, so "index" is all that is added to the remove table's keys.
    return base::json::record<R>(name, field<container, RequestId>(container_key),
                                 field<&R::instance, RequestId>("instance"), field<&R::index>("index"));
}

// The type_identity argument carries no data; it only selects the overload for its record type.
constexpr auto json_record(std::type_identity<SequenceInsertStage>)
{
    // The member pointer and the key text are separate arguments that the compiler does not
    // compare, so renaming the container means changing both.
    return insert_child_record<SequenceInsertStage, &SequenceInsertStage::sequence>("SequenceInsertStage",
                                                                                    "sequence");
}

constexpr auto json_record(std::type_identity<SequenceRemoveStage>)
{
    return remove_child_record<SequenceRemoveStage, &SequenceRemoveStage::sequence>("SequenceRemoveStage",
                                                                                    "sequence");
}

constexpr auto json_record(std::type_identity<SequenceMoveStage>)
{
    return move_child_record<SequenceMoveStage, &SequenceMoveStage::sequence>("SequenceMoveStage",
                                                                              "sequence");
}

constexpr auto json_record(std::type_identity<ChoiceInsertOption>)
{
    return insert_child_record<ChoiceInsertOption, &ChoiceInsertOption::choice>("ChoiceInsertOption",
                                                                                "choice");
}

constexpr auto json_record(std::type_identity<ChoiceRemoveOption>)
{
    return remove_child_record<ChoiceRemoveOption, &ChoiceRemoveOption::choice>("ChoiceRemoveOption",
                                                                                "choice");
}

constexpr auto json_record(std::type_identity<ChoiceMoveOption>)
{
    return move_child_record<ChoiceMoveOption, &ChoiceMoveOption::choice>("ChoiceMoveOption", "choice");
}

constexpr auto json_record(std::type_identity<ChoiceSetMode>)
{
    using base::json::field;
    using R = ChoiceSetMode;
    // The choice id names RequestId as its codec, while mode names none and falls back on the JSON
    // description of its own type.
    return base::json::record<R>("ChoiceSetMode", field<&R::choice, request::RequestId>("choice"),
                                 field<&R::mode>("mode"));
}

constexpr auto json_record(std::type_identity<LoopSetMode>)
{
    using base::json::field;
    using R = LoopSetMode;
    return base::json::record<R>("LoopSetMode", field<&R::loop, request::RequestId>("loop"),
                                 field<&R::mode>("mode"));
}

constexpr auto json_record(std::type_identity<LoopReplaceChild>)
{
    using base::json::field;
    using request::RequestId;
    using R = LoopReplaceChild;
    // Written out by hand because the clip's member and key are both "child" and there is no
    // index, so insert_child_record does not fit.
    return base::json::record<R>("LoopReplaceChild", field<&R::loop, RequestId>("loop"),
                                 field<&R::child, RequestId>("child"),
                                 field<&R::instance, RequestId>("instance"));
}

constexpr auto json_record(std::type_identity<StackInsertLayer>)
{
    return insert_child_record<StackInsertLayer, &StackInsertLayer::stack>("StackInsertLayer", "stack");
}

constexpr auto json_record(std::type_identity<StackRemoveLayer>)
{
    return remove_child_record<StackRemoveLayer, &StackRemoveLayer::stack>("StackRemoveLayer", "stack");
}

constexpr auto json_record(std::type_identity<StackMoveLayer>)
{
    // For a stack the keys come out as "stack", "instance" and "index".
    return move_child_record<StackMoveLayer, &StackMoveLayer::stack>("StackMoveLayer", "stack");
}

} // namespace backend::protocol::project_mutation
