// The build tests' document fixture, compiled into these tests.
#include "corvane/tests/build/support/document_fixture.cpp"
