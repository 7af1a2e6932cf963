// The in-memory audio files of corvane's load tests, compiled into these tests.
#include "corvane/tests/run/wav_bytes.cpp"
