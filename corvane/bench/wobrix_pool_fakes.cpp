// The stream pool's fake file system and fake decoder, built into the benchmarks as well: a streamed audio
// clip's lane is fed with fake audio by the pool's worker.

#include "wobrix/tests/io/stream/pool/pool_fakes.cpp"
#include "wobrix/tests/io/stream/resample_fake_decoder.cpp"
