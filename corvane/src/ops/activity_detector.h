#pragma once
// The ActivityDetector processor: whether audio still sounds, one answer per block. Each channel's block RMS
// is compared with a threshold, and the answer stays true for a hold of frames after the last block at or
// above it. Its state is made off the audio thread; processing and reset run on the audio thread.

#include "tarnel/src/run/engine_kinds.h"
#include "tarnel/src/run/state.h"
#include "wobrix/src/analysis/threshold/activity_detector.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace corvane::ops
{

class ActivityDetectorState final : public tarnel::run::ProcessorState
{
public:
    static const tarnel::run::StateTypeId state_type; // the identity ActivityDetector's signature declares

    // Off the audio thread: allocates a work buffer of `max_block_len` frames. A hold of 0 frames stops.
    ActivityDetectorState(std::uint64_t hold_frames, std::uint64_t max_block_len, float threshold_db,
                          std::uint16_t channels);

    tarnel::run::StateTypeId type_id() const noexcept override { return state_type; }
    // Audio thread. Every channel's hold restarts, so the detector reports active for its hold again; the
    // last RMS of each channel stays.
    void reset() noexcept override;

    wobrix::analysis::threshold::ActivityDetector detector;
};

// Off the audio thread. The detector the processor's hold, block size, threshold and channel count describe.
std::unique_ptr<tarnel::run::ProcessorState>
new_activity_detector_state(const tarnel::run::Processor& processor);

// Audio thread. Input 0 is the audio (one channel per detector channel, stream or uniform); output 0 (a
// one-channel Bool uniform) is whether any channel is active after this block. Always succeeds or stops.
tarnel::run::RunResult process_activity_detector(const tarnel::run::Processor& processor,
                                                 tarnel::run::ProcessorCtx& ctx,
                                                 tarnel::run::ProcessorState* state,
                                                 tarnel::run::RunContext& context) noexcept;

} // namespace corvane::ops
