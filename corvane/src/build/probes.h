#pragma once
// The values the engine reports to the front end: each one computed from a signal, let-bound, recorded in
// the build's probe list and emitted under the id of its record's position there. Build thread.

#include "corvane/src/build/shared_compile_state.h"
#include "corvane/src/document/data_type/channel_type.h"
#include "tarnel/src/hir/id.h"

#include <string>
#include <vector>

namespace tarnel::hir
{
class HirBuilder;
}

namespace corvane::build
{

// NoteActivityMeter over the notes `value`, let-bound as "note_activity" (uniform I32 × 260), `record`
// appended to `probes` and the value emitted under its id.
void compile_note_activity_probe(std::vector<ProbeRecord>& probes, tarnel::hir::HirBuilder& builder,
                                 ProbeRecord record, tarnel::hir::ExprId value);

// The block RMS and then the peak of the audio `value` of `type` (one value per channel), let-bound under the
// two names, with the two records appended and the values emitted under their ids.
void compile_level_probes(std::vector<ProbeRecord>& probes, tarnel::hir::HirBuilder& builder, ProbeRecord rms,
                          std::string rms_name, ProbeRecord peak, std::string peak_name,
                          tarnel::hir::ExprId value, document::data_type::ChannelType type);

// The block peak of a device's mono meter signal, let-bound as "device_meter", reported under `record`.
void compile_device_meter(std::vector<ProbeRecord>& probes, tarnel::hir::HirBuilder& builder,
                          ProbeRecord record, tarnel::hir::ExprId meter);

} // namespace corvane::build
