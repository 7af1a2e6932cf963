#pragma once
// The situation of a clip timed as a root of the document: nothing plays it, so its inputs hold their
// defaults and it plays at the document's tempo. Build thread.

#include "corvane/src/build/timing/values.h"
#include "corvane/src/document/uuid_id.h"

namespace corvane::document::clip
{
class Clip;
}

namespace corvane::build::timing
{

// A bool input is Flag of its default (never for false, always for true); a number input is Number
// {RootInput {clip, input}, default, default}; the tempo is Number {RootTempo {clip}, tempo, tempo}, the
// tempo as the document holds it.
InputContext root_input_context(const document::ClipId& id, const document::clip::Clip& clip, float tempo);

} // namespace corvane::build::timing
