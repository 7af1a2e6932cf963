#pragma once
// The read's last repair: numbers a file held beyond the 32-bit range read as infinities, which the writer
// refuses, so a project holding one would open and never save again. Control thread.

#include "corvane/src/document/clip/clip.h"

namespace corvane::document
{

// Every decimal value, modulation depth, note pitch and velocity and modulator parameter that is not finite
// brought into its declared range: an infinity to the nearer end (the largest finite float where nothing is
// declared), NaN to the declared default (0 for depths and where nothing is declared). One warning per
// clip that changed, in ascending clip order, naming the kinds of number.
void bring_numbers_into_range(clip::ClipMap& clips);

} // namespace corvane::document
