#pragma once
// A clip's core, one of seven kinds, and the questions the whole document model asks of it: which child
// instances it plays, which core inputs it declares and how, and what its named outputs carry. Owned by its
// clip; control thread only.

#include "corvane/src/document/clip/core/audio/audio_core.h"
#include "corvane/src/document/clip/core/choice/choice_core.h"
#include "corvane/src/document/clip/core/loop/loop_core.h"
#include "corvane/src/document/clip/core/notes/notes_core.h"
#include "corvane/src/document/clip/core/sequence/sequence_core.h"
#include "corvane/src/document/clip/core/stack/stack_core.h"
#include "corvane/src/document/clip/core/timeline/timeline.h"
#include "corvane/src/document/clip/io/core_input_spec.h"
#include "corvane/src/document/data_type/channel_type.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvane::document::asset
{
class AssetRegistry;
}
namespace corvane::document::storage::records
{
struct AnyClipCoreV12;
}

namespace corvane::document::clip::core
{

// A named core output's label and type.
struct OutputType
{
    std::string label;
    data_type::ChannelType type;

    friend bool operator==(const OutputType&, const OutputType&) = default;
};

class AnyClipCore
{
public:
    // In tag order.
    using Value = std::variant<audio::AudioCore, stack::StackCore, sequence::SequenceCore, choice::ChoiceCore,
                               loop::LoopCore, notes::NotesCore, timeline::Timeline>;

    AnyClipCore(Value value);
    AnyClipCore(audio::AudioCore core);
    AnyClipCore(stack::StackCore core);
    AnyClipCore(sequence::SequenceCore core);
    AnyClipCore(choice::ChoiceCore core);
    AnyClipCore(loop::LoopCore core);
    AnyClipCore(notes::NotesCore core);
    AnyClipCore(timeline::Timeline core);
    AnyClipCore(const AnyClipCore& other);
    AnyClipCore(AnyClipCore&& other) noexcept;
    AnyClipCore& operator=(const AnyClipCore& other);
    AnyClipCore& operator=(AnyClipCore&& other) noexcept;
    ~AnyClipCore();

    const Value& value() const noexcept { return value_; }
    Value& value() noexcept { return value_; }
    // The tag: 0 audio, 1 stack, 2 sequence, 3 choice, 4 loop, 5 notes, 6 timeline.
    std::size_t kind() const noexcept { return value_.index(); }

    // The instances the core plays, in its own order; a core may name one twice (reading refuses that).
    std::vector<InstanceId> named_instances() const;
    // The core inputs it declares, in its own order.
    std::vector<CoreInputId> core_input_ids() const;
    // The declaration of a declared input, by exact text; none for any other id.
    std::optional<io::CoreInputSpec> core_input_spec(const CoreInputId& id) const;
    // Only "output" answers: an audio core with its asset's layout (the asset must be in the registry), a
    // notes core with notes.
    std::optional<OutputType> output_type(const OutputId& id, const asset::AssetRegistry& assets) const;
    // The core input of a stack's layer or a random choice's option; none for other cores, a choice by
    // selection, or an id that is no member.
    std::optional<CoreInputId> member_input_id(InstanceId member) const;
    // The form the document is saved in (any_clip_core_stored.cpp): every field copied, notes and each
    // lane's items keyed by ascending identifier and lanes in lane order, so that saved files do not depend
    // on hash order.
    storage::records::AnyClipCoreV12 to_stored() const;

    friend bool operator==(const AnyClipCore& a, const AnyClipCore& b);

private:
    Value value_;
};

} // namespace corvane::document::clip::core
