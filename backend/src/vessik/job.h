#pragma once
// The back end's jobs: what the threads around the back end send its state thread, each run with the whole
// back end. Declared apart from the back end, so that a file that only makes or sends jobs does not read it.

#include "backend/src/state_thread/job.h"

namespace backend::vessik
{

class Vessik;

using Job = state_thread::Job<Vessik>;
using JobMessage = state_thread::JobMessage<Vessik>;
using JobSender = state_thread::JobSender<Vessik>;
using JobReceiver = state_thread::JobReceiver<Vessik>;

} // namespace backend::vessik
