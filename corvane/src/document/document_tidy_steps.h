#pragma once
// The steps of opening a read project that work clip by clip, compiled apart from the document's own steps so
// that neither file parses every stored record and the live model at once. Control thread.

#include "base/src/result.h"
#include "corvane/src/document/clip/clip.h"

#include <map>

namespace corvane::document::storage
{
struct DocumentLoadError;
}

namespace corvane::document
{

// Each stored clip in ascending id order: refused for a channel listed twice or an instance without a voice
// key, converted, refused for an instance its core names but the clip lacks or names twice; then the
// instances the core does not name (with the routes from their outputs) and what the clip holds for inputs
// the core does not declare are dropped, each logged, and the clip is added. The first refusal ends the walk.
base::Result<void, storage::DocumentLoadError>
tidy_clips(clip::ClipMap& clips, std::map<ClipId, storage::records::ClipV14>&& stored);

// Removes every modulation whose target its clip does not hold (an input of an instance whose played clip is
// missing stays), logged in clip and then target order after all removals.
void drop_dangling_modulations(clip::ClipMap& clips);

// Every decimal value, modulation depth, note pitch and velocity and modulator parameter that is not finite
// brought into its declared range: an infinity to the nearer end (the largest finite float where nothing is
// declared), NaN to the declared default (0 for depths and where nothing is declared). One warning per
// clip that changed, in ascending clip order, naming the kinds of number (document_tidy_numbers.cpp).
void bring_numbers_into_range(clip::ClipMap& clips);

} // namespace corvane::document
