// The generated document of the document benchmarks, compiled into these benchmarks.
#include "corvane/tests/document/generated_live_document.cpp"
