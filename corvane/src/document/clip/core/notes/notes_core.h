#pragma once
// The notes core: a pattern of notes in musical time and the length of the clip's body, played at the tempo
// of its "bpm" core input. Owned by its clip; control thread only.

#include "base/src/result.h"
#include "corvane/src/document/clip/core/timeline/beats.h"
#include "corvane/src/document/clip/io/core_input_spec.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/uuid_id.h"

#include <optional>
#include <string_view>
#include <unordered_map>

namespace corvane::document::clip::core::notes
{

using timeline::Beats;
using timeline::NegativeBodyLength;

struct NoteIdTag
{
    static constexpr std::string_view name = "NoteId";
};
using NoteId = UuidId<NoteIdTag>;

struct Note
{
    // May lie before the body start.
    Beats start_beats;
    Beats length_beats;
    float pitch = 0.0f;
    float velocity = 0.0f;

    friend bool operator==(const Note&, const Note&) = default;
};

class NotesCore
{
public:
    // A negative body length is refused.
    static base::Result<NotesCore, NegativeBodyLength> create(Beats body_length,
                                                              std::unordered_map<NoteId, Note> notes = {});

    // The former length; a negative one is refused and nothing changes.
    base::Result<Beats, NegativeBodyLength> set_body_length(Beats length);
    Beats body_length() const noexcept { return body_length_; }

    std::unordered_map<NoteId, Note>& notes() noexcept { return notes_; }
    const std::unordered_map<NoteId, Note>& notes() const noexcept { return notes_; }
    // Removes the note and hands it over; none when the core has no note of that id. A note edit takes the
    // note, changes it and puts it back.
    std::optional<Note> take_note(const NoteId& id);

    friend bool operator==(const NotesCore&, const NotesCore&) = default;

private:
    NotesCore(Beats body_length, std::unordered_map<NoteId, Note> notes)
        : body_length_(body_length), notes_(std::move(notes))
    {
    }

    Beats body_length_;
    std::unordered_map<NoteId, Note> notes_;
};

// The "bpm" core input of the notes and timeline cores: "BPM", 20 to 999, default 120, drag pair (1, 2), a
// depth bound from the span and start depth 30.
io::CoreInputSpec tempo_input_spec();

} // namespace corvane::document::clip::core::notes
