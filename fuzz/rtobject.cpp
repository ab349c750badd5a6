// Arbitrary bytes through the "RTOBJECT" reader as the surface of a ray-traced grid, which then casts
// its rays from several camera positions and directions, is cloned and described.
//
// Input: the first byte chooses whether the header is put in front (bit 0, so the commands are
// reached without first finding the header), the columns (bits 1-2) and rows (bits 3-4) of the grid,
// and fade with distance (bit 5); the rest is the text. Fatal reports are orderly ends.

#include <memory>
#include <sstream>
#include <string>

#include "base/filesystem/MemoryFileProvider.h"
#include "engine/raytest/RtGrid.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/rtobject_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > brkfuzz::kMaxInput)
        return 0;
    const std::uint8_t mode = data[0];
    std::string text = (mode & 1) ? "RTOBJECT\n" : "";
    text.append(reinterpret_cast<const char*>(data + 1), size - 1);
    CMemoryFileProvider files;
    files.Add("fuzz.rto", text);
    files.Add("a.png", brkfuzz::tiny_png());
    brkfuzz::null_renderer_c renderer;
    const uint32_t columns = 1 + ((mode >> 1) & 3);
    const uint32_t rows = 1 + ((mode >> 3) & 3);
    const float fade = (mode & 32) ? 3.0f : 0.0f;
    brkfuzz::Guarded([&] {
        rt_grid_c grid("fuzz", columns, rows, "fuzz.rto", fade, &renderer);
        std::unique_ptr<process_c> copy(grid.clone());
        camera_c camera("eye");
        const CVector3 places[] = {{0, 0, 0}, {0, 5, -3}, {1e20f, -1e20f, 0}};
        for (const CVector3& place : places) {
            for (float heading : {0.0f, 1.3f, 3.1f}) {
                brkfuzz::aim(camera, renderer, place, heading, heading * 0.5f - 0.7f);
                grid.apply(&camera, 0.0f);
                copy->apply(&camera, 1.0f);
            }
        }
        std::ostringstream out;
        copy->describe(out);
        copy->get_memory_size();
        copy->get_primitive_count(0);
    });
    return 0;
}
