// Recording the test command's sound server, compiled into these tests.
#include "parvo/tests/host/pulse_recording.cpp"
