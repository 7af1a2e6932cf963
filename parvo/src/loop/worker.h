#pragma once
// The audio loop's worker: one ordinary thread that empties every start's update, stream-error and retire
// rings, stops a stream whose device went away, hands reports and errors to the registered callbacks and
// frees what the audio thread let go of. Worker thread only; it parks between passes until something wakes
// it.

#include "parvo/src/loop/shared.h"

#include <atomic>
#include <memory>

namespace parvo::loop
{

// Worker thread. Runs passes until `running` reads false, parking on `signal` after each pass that stopped no
// stream.
void audio_loop_worker(std::shared_ptr<AudioLoopShared> shared, std::shared_ptr<std::atomic<bool>> running,
                       std::shared_ptr<WorkerSignal> signal);

} // namespace parvo::loop
