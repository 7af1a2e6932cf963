// The inputs' comparison, compiled once.

#include "corvane/src/document/clip/inputs/clip_inputs.h"

namespace corvane::document::clip::inputs
{

bool operator==(const ClipInputs&, const ClipInputs&) = default;

} // namespace corvane::document::clip::inputs
