// The stream pool's fake file system and fake decoder, built into these tests as well: a streamed audio clip
// plays over the pool's own worker, fed with fake audio.

#include "wobrix/tests/io/stream/pool/pool_fakes.cpp"
#include "wobrix/tests/io/stream/resample_fake_decoder.cpp"
