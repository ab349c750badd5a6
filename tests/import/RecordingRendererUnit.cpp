// The engine tests' recording renderer, built into this test program too: the readers hand their
// texture requests to a renderer, and these tests look at what reached it.
#include "tests/engine/fakes/RecordingRenderer.cpp"
