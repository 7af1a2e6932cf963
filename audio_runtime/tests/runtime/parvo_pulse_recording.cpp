// The PulseAudio recording of parvo's host tests, compiled into these tests.
#include "parvo/tests/host/pulse_recording.cpp"
