// Filling the engine-kind table, one line per built entry. Control side.

#include "corvane/src/ops/kinds.h"

#include "corvane/src/ops/activity_detector.h"
#include "corvane/src/ops/audio_clip.h"
#include "corvane/src/ops/bitcrusher.h"
#include "corvane/src/ops/chorus.h"
#include "corvane/src/ops/compressor.h"
#include "corvane/src/ops/db_to_amp.h"
#include "corvane/src/ops/delay.h"
#include "corvane/src/ops/distortion.h"
#include "corvane/src/ops/filter.h"
#include "corvane/src/ops/flanger.h"
#include "corvane/src/ops/note_activity_meter.h"
#include "corvane/src/ops/notes_clip.h"
#include "corvane/src/ops/pan.h"
#include "corvane/src/ops/position.h"
#include "corvane/src/ops/subtractive.h"
#include "corvane/src/ops/timeline_clock.h"
#include "corvane/src/ops/tremolo.h"
#include "tarnel/src/ops/operator_kind.h"
#include "tarnel/src/run/processor.h"

namespace corvane::ops
{
namespace
{

using tarnel::ops::OperatorKind;

// Turns an operator kind's code into its index in the table, which starts at first_kind. The kind
// must not lie below first_kind, and nothing here checks it.
constexpr std::size_t entry(OperatorKind kind) noexcept
{
    return tarnel::ops::code(kind) - tarnel::run::EngineKinds::first_kind;
}

} // namespace

// Builds the table by value and installs nothing. A kind's process function and state maker sit at
// the same index of two arrays, so both lines must name the same kind.
tarnel::run::EngineKinds engine_kinds() noexcept
{
    tarnel::run::EngineKinds kinds;
    kinds.process[entry(OperatorKind::filter)] = process_filter;
    // The state made here is what the process function later receives. The makers share one
    // signature, so the compiler accepts a maker under the wrong kind; the mismatch shows only
    // when a block runs and state_as stops on the foreign state type.
    kinds.new_state[entry(OperatorKind::filter)] = new_filter_state;
    kinds.process[entry(OperatorKind::compressor)] = process_compressor;
    kinds.new_state[entry(OperatorKind::compressor)] = new_compressor_state;
    // No state maker is registered for this kind, so its new_state entry stays as the table's
    // default.
    kinds.process[entry(OperatorKind::db_to_amp)] = process_db_to_amp;
    kinds.process[entry(OperatorKind::position)] = process_position;
    kinds.new_state[entry(OperatorKind::position)] = new_position_state;
    // Pan has no state maker either, which agrees with its KindTexts: both state texts there are
    // null.
    kinds.process[entry(OperatorKind::pan)] = process_pan;
    kinds.process[entry(OperatorKind::chorus)] = process_chorus;
    kinds.new_state[entry(OperatorKind::chorus)] = new_chorus_state;
    kinds.process[entry(OperatorKind::flanger)] = process_flanger;
    // The maker reads the engine rate from the processor and sizes the delay lines by it: at 48000
    // Hz, 480 frames of sweep plus 960 of minimum delay make 1440. process_flanger takes its rate
    // from the processor too, so both must see the same rate.
    kinds.new_state[entry(OperatorKind::flanger)] = new_flanger_state;
    kinds.process[entry(OperatorKind::delay)] = process_delay;
    kinds.new_state[entry(OperatorKind::delay)] = new_delay_state;
    kinds.process[entry(OperatorKind::tremolo)] = process_tremolo;
    kinds.new_state[entry(OperatorKind::tremolo)] = new_tremolo_state;
    kinds.process[entry(OperatorKind::distortion)] = process_distortion;
    kinds.new_state[entry(OperatorKind::distortion)] = new_distortion_state;
    kinds.process[entry(OperatorKind::bitcrusher)] = process_bitcrusher;
    kinds.new_state[entry(OperatorKind::bitcrusher)] = new_bitcrusher_state;
    kinds.process[entry(OperatorKind::activity_detector)] = process_activity_detector;
    kinds.new_state[entry(OperatorKind::activity_detector)] = new_activity_detector_state;
    kinds.process[entry(OperatorKind::note_activity_meter)] = process_note_activity_meter;
    kinds.new_state[entry(OperatorKind::note_activity_meter)] = new_note_activity_state;
    // The synth's processor kind follows the clip kinds, unlike its operator kind.
    constexpr std::size_t subtractive =
        tarnel::run::Processor::subtractive_kind - tarnel::run::EngineKinds::first_kind;
    kinds.process[subtractive] = process_subtractive;
    kinds.new_state[subtractive] = new_subtractive_state;
    // From here on the indexes come from Processor's own kind constants, as for the synth, so
    // entry() is not used and first_kind is subtracted by hand.
    constexpr std::size_t audio = tarnel::run::Processor::audio_kind - tarnel::run::EngineKinds::first_kind;
    kinds.process[audio] = process_audio_clip;
    kinds.new_state[audio] = new_audio_clip_state;
    // Tail, active flag, audio and playhead: every block writes each of them whole.
    kinds.whole_outputs[audio] = 0b1111;
    // A single slot for the whole table, not one indexed by kind.
    kinds.audio_operator = audio_operator_processor;
    constexpr std::size_t clock =
        tarnel::run::Processor::timeline_clock_kind - tarnel::run::EngineKinds::first_kind;
    kinds.process[clock] = process_timeline_clock;
    kinds.new_state[clock] = new_timeline_clock_state;
    constexpr std::size_t notes = tarnel::run::Processor::notes_kind - tarnel::run::EngineKinds::first_kind;
    // Unlike the audio clip, the notes clip sets no whole_outputs mask, and neither does the
    // timeline clock.
    kinds.process[notes] = process_notes_clip;
    kinds.new_state[notes] = new_notes_clip_state;
    return kinds;
}

void install_engine_kinds()
{
    // engine_kinds() takes no input and keeps nothing between calls, so a repeated call hands
    // Tarnel a table with the same contents.
    tarnel::run::install_engine_kinds(engine_kinds());
}

} // namespace corvane::ops
