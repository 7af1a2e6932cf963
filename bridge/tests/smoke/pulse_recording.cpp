// The sound server's recorder, compiled into the smoke tests (parvo/tests/host/pulse_recording.h).
#include "parvo/tests/host/pulse_recording.cpp"
