#pragma once
// A clip's modulators as the clip editor shows them: their kind with its values, and each parameter a
// modulation or an edit can address, with the range and drag of a number. State thread.

#include "backend/src/protocol/answer/mixer_views.h"
#include "corvane/src/document/clip/modulation/modulator.h"
#include "corvane/src/document/text_id.h"

#include <vector>

namespace backend::mapping
{

// The parameters of the modulator's kind in the view's order: "bipolar", then an LFO's "frequency".
std::vector<corvane::document::ModulatorParamId>
declared_modulator_params(const corvane::document::clip::modulation::Modulator& modulator);

// One parameter of the modulator; a key it does not answer a value for is a broken declaration and stops the
// program.
protocol::answer::ModulatorParamView
modulator_param_view(const corvane::document::clip::modulation::Modulator& modulator,
                     const corvane::document::ModulatorParamId& param);

protocol::answer::ModulatorView
modulator_view(const corvane::document::clip::modulation::Modulator& modulator);

} // namespace backend::mapping
