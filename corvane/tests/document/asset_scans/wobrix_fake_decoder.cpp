// The reader's scripted decoder backend, built into these tests as well: asset scans and the import probe
// run over it where a real file cannot show a case.

#include "wobrix/tests/io/format/fake_decoder.cpp"
