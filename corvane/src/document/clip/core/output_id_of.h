#pragma once
// The output named after an identifier: outputs moved into a parent clip carry the hyphenated id of the mixer
// channel they came from, so the planner finds them by that text. Plain functions, any thread but the audio
// thread.

#include "corvane/src/document/text_id.h"
#include "corvane/src/document/uuid_id.h"

namespace corvane::document::clip::core
{

// The OutputId whose text is the identifier's 36-character hyphenated form.
inline OutputId output_id_of(const base::Uuid& id)
{
    return OutputId::checked(id.to_string());
}

template <class Tag> OutputId output_id_of(const UuidId<Tag>& id)
{
    return output_id_of(id.uuid);
}

} // namespace corvane::document::clip::core
