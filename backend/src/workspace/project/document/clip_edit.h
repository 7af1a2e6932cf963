#pragma once
// An edit of one clip (its name and look, what drives its settable targets, their held values, which channel
// its outputs feed, and, one level down, edits of its parts), the record of what an applied one changed, and
// the applier that builds the inverse from the state it replaced. Plain values; state thread.

#include "backend/src/workspace/project/document/audio_edit.h"
#include "backend/src/workspace/project/document/choice_edit.h"
#include "backend/src/workspace/project/document/edit_error.h"
#include "backend/src/workspace/project/document/input_edit.h"
#include "backend/src/workspace/project/document/loop_edit.h"
#include "backend/src/workspace/project/document/mixer_edit.h"
#include "backend/src/workspace/project/document/modulator_edit.h"
#include "backend/src/workspace/project/document/notes_edit.h"
#include "backend/src/workspace/project/document/part_outcome.h"
#include "backend/src/workspace/project/document/sequence_stack_edit.h"
#include "backend/src/workspace/project/document/timeline_edit.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/core/clip_core_kind.h"
#include "corvane/src/document/clip/mixer/channel_source.h"
#include "corvane/src/document/clip/modulation/mapping.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/input_path.h"
#include "corvane/src/document/source.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/src/document/value_kind.h"

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

namespace backend::workspace::project::document
{

namespace cd = corvane::document;

struct ClipEdit;
struct ClipChange;
using ClipEditOutcome = PartOutcome<ClipEdit, ClipChange>;

struct ClipEdit
{
    struct Rename
    {
        // None: the clip has no name of its own.
        std::optional<std::string> name;
        friend bool operator==(const Rename&, const Rename&) = default;
    };
    struct SetDescription
    {
        std::string description;
        friend bool operator==(const SetDescription&, const SetDescription&) = default;
    };
    struct SetColor
    {
        cd::clip::ClipColor color;
        friend bool operator==(const SetColor&, const SetColor&) = default;
    };
    struct SetPublic
    {
        bool is_public = false;
        friend bool operator==(const SetPublic&, const SetPublic&) = default;
    };
    struct ConnectSource
    {
        cd::InputPath target;
        cd::Source source;
        cd::clip::modulation::ModulationMapping mapping;
        // A position among the target's sources; none: after the last.
        std::optional<std::size_t> index;
        friend bool operator==(const ConnectSource&, const ConnectSource&) = default;
    };
    struct DisconnectSource
    {
        cd::InputPath target;
        cd::Source source;
        friend bool operator==(const DisconnectSource&, const DisconnectSource&) = default;
    };
    struct SetInputValue
    {
        cd::InputPath target;
        cd::ScalarValue value;
        friend bool operator==(const SetInputValue&, const SetInputValue&) = default;
    };
    struct ClearInputValue
    {
        cd::InputPath target;
        friend bool operator==(const ClearInputValue&, const ClearInputValue&) = default;
    };
    struct SetModulationMapping
    {
        cd::InputPath target;
        cd::Source source;
        cd::clip::modulation::ModulationMapping mapping;
        friend bool operator==(const SetModulationMapping&, const SetModulationMapping&) = default;
    };
    struct SetInputBase
    {
        cd::InputPath target;
        cd::Source source;
        friend bool operator==(const SetInputBase&, const SetInputBase&) = default;
    };
    struct ClearInputBase
    {
        cd::InputPath target;
        friend bool operator==(const ClearInputBase&, const ClearInputBase&) = default;
    };
    struct ConnectChannel
    {
        cd::clip::mixer::ChannelSource source;
        cd::ChannelId channel;
        friend bool operator==(const ConnectChannel&, const ConnectChannel&) = default;
    };
    struct DisconnectChannel
    {
        cd::clip::mixer::ChannelSource source;
        cd::ChannelId channel;
        friend bool operator==(const DisconnectChannel&, const DisconnectChannel&) = default;
    };

    // The clip-level kinds, then the part kinds, in the order of the undo labels.
    using Value =
        std::variant<Rename, SetDescription, SetColor, SetPublic, ConnectSource, DisconnectSource,
                     SetInputValue, ClearInputValue, SetModulationMapping, SetInputBase, ClearInputBase,
                     ConnectChannel, DisconnectChannel, InputEdit, ModulatorEdit, MixerEdit, AudioEdit,
                     NotesEdit, SequenceEdit, ChoiceEdit, LoopEdit, StackEdit, TimelineEdit>;

    Value value;

    // Applies the edit to the clip `clip` of the document, which the caller has found there (its absence
    // stops the program). A core part's edit on a clip of another core kind is refused with WrongClipKind.
    static ClipEditOutcome apply(cd::Document& document, const cd::ClipId& clip, ClipEdit edit);

    friend bool operator==(const ClipEdit&, const ClipEdit&) = default;
};

struct ClipChange
{
    struct NameChanged
    {
        std::optional<std::string> name;
        friend bool operator==(const NameChanged&, const NameChanged&) = default;
    };
    struct DescriptionChanged
    {
        std::string description;
        friend bool operator==(const DescriptionChanged&, const DescriptionChanged&) = default;
    };
    struct ColorChanged
    {
        cd::clip::ClipColor color;
        friend bool operator==(const ColorChanged&, const ColorChanged&) = default;
    };
    struct PublicChanged
    {
        bool is_public = false;
        friend bool operator==(const PublicChanged&, const PublicChanged&) = default;
    };
    struct SourceConnected
    {
        cd::InputPath target;
        cd::Source source;
        cd::clip::modulation::ModulationMapping mapping;
        // The position the source took.
        std::size_t index = 0;
        friend bool operator==(const SourceConnected&, const SourceConnected&) = default;
    };
    struct SourceDisconnected
    {
        cd::InputPath target;
        cd::Source source;
        friend bool operator==(const SourceDisconnected&, const SourceDisconnected&) = default;
    };
    struct InputValueChanged
    {
        cd::InputPath target;
        // The value now held, after any clamping; none once cleared.
        std::optional<cd::ScalarValue> value;
        friend bool operator==(const InputValueChanged&, const InputValueChanged&) = default;
    };
    struct MappingChanged
    {
        cd::InputPath target;
        cd::Source source;
        cd::clip::modulation::ModulationMapping mapping;
        friend bool operator==(const MappingChanged&, const MappingChanged&) = default;
    };
    struct BaseSet
    {
        cd::InputPath target;
        cd::Source source;
        friend bool operator==(const BaseSet&, const BaseSet&) = default;
    };
    struct BaseCleared
    {
        cd::InputPath target;
        friend bool operator==(const BaseCleared&, const BaseCleared&) = default;
    };
    struct ChannelConnected
    {
        cd::clip::mixer::ChannelSource source;
        cd::ChannelId channel;
        friend bool operator==(const ChannelConnected&, const ChannelConnected&) = default;
    };
    struct ChannelDisconnected
    {
        cd::clip::mixer::ChannelSource source;
        cd::ChannelId channel;
        friend bool operator==(const ChannelDisconnected&, const ChannelDisconnected&) = default;
    };

    // The clip-level changes, then the part changes.
    using Value = std::variant<NameChanged, DescriptionChanged, ColorChanged, PublicChanged, SourceConnected,
                               SourceDisconnected, InputValueChanged, MappingChanged, BaseSet, BaseCleared,
                               ChannelConnected, ChannelDisconnected, InputChange, ModulatorEdit, MixerChange,
                               AudioChange, SequenceChange, ChoiceChange, LoopChange, StackChange,
                               TimelineChange, NotesChange>;

    Value value;

    friend bool operator==(const ClipChange&, const ClipChange&) = default;
};

// The clip-level kinds alone, on the clip itself. ClipEdit::apply hands the part kinds to their appliers, so
// a part kind here is a broken invariant.
ClipEditOutcome apply_clip_level_edit(cd::clip::Clip& clip, ClipEdit edit);

} // namespace backend::workspace::project::document
