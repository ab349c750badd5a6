// Leaks inside the system libraries that tests and fuzz harnesses drive (the Mesa driver and its LLVM
// back end, SDL, OpenAL, fontconfig keep allocations for the life of the process). Our own code gets no
// suppression. LeakSanitizer asks for this list when it starts; without the sanitizer it is unused.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libEGL_mesa\n"
           "leak:libGLX_mesa\n"
           "leak:swrast_dri\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libglapi\n"
           "leak:libdrm\n"
           "leak:libSDL2\n"
           "leak:libopenal\n"
           "leak:libfontconfig\n"
           "leak:libdbus\n"
           "leak:libX11\n";
}
