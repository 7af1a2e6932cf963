// The in-memory project folders of the runtime's tests, compiled into these tests.
#include "audio_runtime/tests/runtime/test_project.cpp"
