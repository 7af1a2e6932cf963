// The hand-made builds and in-memory project folders of the runtime's tests, compiled into these tests.
#include "audio_runtime/tests/runtime/set_build_support.cpp"
