// Arbitrary bytes through the "PLOTTER" reader, then the plotter's dots computed at several times,
// cloned and described.
//
// Input: the first byte chooses whether the header is put in front (bit 0) and the number of dots
// (bits 1-6, plus 1); the rest is the text. Fatal reports are orderly ends.

#include <memory>
#include <sstream>
#include <string>

#include "base/filesystem/MemoryFileProvider.h"
#include "engine/dots/Plotter.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/rtobject_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > brkfuzz::kMaxInput)
        return 0;
    const std::uint8_t mode = data[0];
    std::string text = (mode & 1) ? "PLOTTER\n" : "";
    text.append(reinterpret_cast<const char*>(data + 1), size - 1);
    CMemoryFileProvider files;
    files.Add("fuzz.plt", text);
    brkfuzz::null_renderer_c renderer;
    const uint32_t count = 1 + ((mode >> 1) & 63);
    brkfuzz::Guarded([&] {
        plotter_c plotter("fuzz", "fuzz.plt", count, 1.0f, 1000.0f, 0.001f, 0.004f, 1.0f, 50.0f, (mode & 128) != 0,
                          false, 2.0f, 30.0f, &renderer);
        camera_c camera("eye");
        brkfuzz::aim(camera, renderer, CVector3(0, 0, -10), 0.0f, 0.0f);
        std::unique_ptr<process_c> copy(plotter.clone());
        for (float t : {0.0f, 0.5f, 100.0f}) {
            plotter.apply(&camera, t);
            copy->apply(&camera, t);
        }
        std::ostringstream out;
        copy->describe(out);
        copy->get_memory_size();
        copy->get_primitive_count(1);
    });
    return 0;
}
