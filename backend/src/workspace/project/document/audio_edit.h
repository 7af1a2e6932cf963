#pragma once
// The edits of an audio clip's playing range and load mode, the record of what an applied one changed, the
// applier that keeps the range in order, and the check of a range point against the length of the clip's
// file. Plain values; state thread.

#include "backend/src/workspace/project/document/edit_error.h"
#include "backend/src/workspace/project/document/part_outcome.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/core/audio/audio_core.h"
#include "corvane/src/document/clip/core/clip_core_kind.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/uuid_id.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

namespace backend::workspace::project::document
{

namespace cd = corvane::document;

// The range points are frame positions in the asset, as the model holds them: never negative (requests carry
// them as 32-bit frames).
struct AudioEdit
{
    struct SetHeadStart
    {
        std::int64_t sample = 0;
        friend bool operator==(const SetHeadStart&, const SetHeadStart&) = default;
    };
    struct SetBodyStart
    {
        std::int64_t sample = 0;
        friend bool operator==(const SetBodyStart&, const SetBodyStart&) = default;
    };
    struct SetTailStart
    {
        std::int64_t sample = 0;
        friend bool operator==(const SetTailStart&, const SetTailStart&) = default;
    };
    struct SetTailEnd
    {
        std::int64_t sample = 0;
        friend bool operator==(const SetTailEnd&, const SetTailEnd&) = default;
    };
    struct SetLoadMode
    {
        cd::clip::core::audio::LoadMode load;
        friend bool operator==(const SetLoadMode&, const SetLoadMode&) = default;
    };

    // The range points in their order in the range, then the load mode: the order of the undo labels.
    using Value = std::variant<SetHeadStart, SetBodyStart, SetTailStart, SetTailEnd, SetLoadMode>;

    Value value;

    friend bool operator==(const AudioEdit&, const AudioEdit&) = default;
};

// The kind and the value now held.
struct AudioChange
{
    AudioEdit::Value value;

    friend bool operator==(const AudioChange&, const AudioChange&) = default;
};

using AudioEditOutcome = PartOutcome<AudioEdit, AudioChange>;

// A range point must lie within the length of the clip's file, in frames; the file's asset must be in the
// registry. A load mode passes. The clip is in the document with an audio core, or this stops.
std::optional<EditError> check_audio_range_value(const AudioEdit& edit, const cd::Document& document,
                                                 const cd::ClipId& clip);

// Refuses a range point that would pass a neighbour (equal ones pass), the lower neighbour tested first. A
// clip of another core kind stops, as does a negative frame position.
AudioEditOutcome apply_audio_edit(cd::clip::Clip& clip, AudioEdit edit);

template <> struct PartEditTraits<AudioEdit>
{
    static constexpr bool is_part = true;
    using Change = AudioChange;
    static constexpr std::optional<cd::clip::core::ClipCoreKind> core_kind =
        cd::clip::core::ClipCoreKind::audio;
    static AudioEditOutcome apply(cd::clip::Clip& clip, AudioEdit edit)
    {
        return apply_audio_edit(clip, std::move(edit));
    }
};

} // namespace backend::workspace::project::document
