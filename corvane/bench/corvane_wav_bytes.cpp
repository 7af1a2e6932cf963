// The in-memory audio files of the load tests, compiled into these benchmarks.
#include "corvane/tests/run/wav_bytes.cpp"
