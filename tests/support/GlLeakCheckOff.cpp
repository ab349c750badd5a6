// Linked into the test programs that drive OpenGL, in sanitizer builds only. The Mesa driver is
// unloaded at exit with allocations of its own still held, and by then LeakSanitizer can no longer name
// the library to suppress them, so leak checking is off for these programs; address and undefined-
// behaviour checks stay on.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
