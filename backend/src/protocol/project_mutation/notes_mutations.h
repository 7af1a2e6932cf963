/*
 * Describes note edits as values plus the tables that map JSON keys onto them, with one
 * json_record overload for each struct, selected by a std::type_identity tag. Every edit names its
 * clip, and all but the body length edit also name a note. Times and lengths are doubles, while
 * pitch and velocity are floats, so the latter two are rounded to single precision when stored.
 * The structs hold whatever was read, including infinities, so code that uses them must not assume
 * a finite or positive number.
 */
#pragma once
// The edits of a notes clip's notes and body length, each a record read from a mutation's body. Beats take
// any number and an f32 beyond its range reads as an infinity: the planner, not the reader, refuses values
// it cannot convert. Any thread; tables are constants.

#include "backend/src/protocol/request/ids.h"
#include "base/src/json/record.h"
#include "corvane/src/document/clip/core/notes/notes_core.h"
#include "corvane/src/document/uuid_id.h"

#include <type_traits>

namespace backend::protocol::project_mutation
{

// The note's id is chosen by the sender; later edits name the note by it.
struct NotesInsert
{
    corvane::document::ClipId clip;
    corvane::document::clip::core::notes::NoteId note;
    // The zero initialisers give a default-built record determinate values; without them,
    // comparing or copying one before it is filled would read indeterminate numbers.
    double start_beats = 0.0;
    double length_beats = 0.0;
    // A float, so fractional pitches can be held: 60.5 is stored exactly, 60.1 as the nearest
    // float. An input of 1e39 lies past the float limit of about 3.4e38 and arrives as infinity.
    float pitch = 0.0f;
    float velocity = 0.0f;
    // Floating-point rules apply member by member: two infinities of the same sign are equal, 0.0
    // equals -0.0, and a record holding a NaN is not equal even to itself.
    friend bool operator==(const NotesInsert&, const NotesInsert&) = default;
};

struct NotesRemove
{
    corvane::document::ClipId clip;
    corvane::document::clip::core::notes::NoteId note;
    friend bool operator==(const NotesRemove&, const NotesRemove&) = default;
};

// Carries start and pitch together, so one edit can shift a note in both directions; it has no
// length field, which is what NotesResize carries.
struct NotesMove
{
    corvane::document::ClipId clip;
    corvane::document::clip::core::notes::NoteId note;
    double start_beats = 0.0;
    float pitch = 0.0f;
    friend bool operator==(const NotesMove&, const NotesMove&) = default;
};

struct NotesResize
{
    corvane::document::ClipId clip;
    corvane::document::clip::core::notes::NoteId note;
    double length_beats = 0.0;
    friend bool operator==(const NotesResize&, const NotesResize&) = default;
};

struct NotesSetVelocity
{
    corvane::document::ClipId clip;
    corvane::document::clip::core::notes::NoteId note;
    float velocity = 0.0f;
    friend bool operator==(const NotesSetVelocity&, const NotesSetVelocity&) = default;
};

// Concerns the clip's body rather than a note, hence no note id.
struct NotesSetBodyLength
{
    corvane::document::ClipId clip;
    double beats = 0.0;
    friend bool operator==(const NotesSetBodyLength&, const NotesSetBodyLength&) = default;
};

constexpr auto json_record(std::type_identity<NotesInsert>)
{
    using base::json::field;
    using request::RequestId;
    using R = NotesInsert;
    // The string keys are the wire names and the member pointers the targets, so renaming a member
    // leaves the format alone while changing a key breaks senders.
    return base::json::record<R>("NotesInsert", field<&R::clip, RequestId>("clip"),
                                 field<&R::note, RequestId>("note"), field<&R::start_beats>("start_beats"),
                                 field<&R::length_beats>("length_beats"), field<&R::pitch>("pitch"),
                                 field<&R::velocity>("velocity"));
}

constexpr auto json_record(std::type_identity<NotesRemove>)
{
    using base::json::field;
    using request::RequestId;
    using R = NotesRemove;
    return base::json::record<R>("NotesRemove", field<&R::clip, RequestId>("clip"),
                                 field<&R::note, RequestId>("note"));
}

constexpr auto json_record(std::type_identity<NotesMove>)
{
    using base::json::field;
    using request::RequestId;
    using R = NotesMove;
    return base::json::record<R>("NotesMove", field<&R::clip, RequestId>("clip"),
                                 field<&R::note, RequestId>("note"), field<&R::start_beats>("start_beats"),
                                 field<&R::pitch>("pitch"));
}

constexpr auto json_record(std::type_identity<NotesResize>)
{
    using base::json::field;
    using request::RequestId;
    using R = NotesResize;
    return base::json::record<R>("NotesResize", field<&R::clip, RequestId>("clip"),
                                 field<&R::note, RequestId>("note"), field<&R::length_beats>("length_beats"));
}

constexpr auto json_record(std::type_identity<NotesSetVelocity>)
{
    using base::json::field;
    using request::RequestId;
    using R = NotesSetVelocity;
    return base::json::record<R>("NotesSetVelocity", field<&R::clip, RequestId>("clip"),
                                 field<&R::note, RequestId>("note"), field<&R::velocity>("velocity"));
}

constexpr auto json_record(std::type_identity<NotesSetBodyLength>)
{
    using base::json::field;
    using R = NotesSetBodyLength;
    // The key is plain "beats", unlike "length_beats" in the note edits.
    return base::json::record<R>("NotesSetBodyLength", field<&R::clip, request::RequestId>("clip"),
                                 field<&R::beats>("beats"));
}

} // namespace backend::protocol::project_mutation
