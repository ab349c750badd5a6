// Loading a generated object of 20,000 triangles (a 100 x 100 grid of quads, each split in two, over
// a gently curved surface) through each model reader; every format smooths its corner normals, which
// is the costly part.
//   BM_Load3ds, BM_LoadAse: scene files; BM_LoadLwob, BM_LoadLwo2: object files; BM_LoadLws: a
//   dialect-3 scene that loads the LWO2 object.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "base/filesystem/MemoryFile.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "engine/mesh/Mesh.h"
#include "engine/scene/Scene.h"
#include "import/ImportReaders.h"

namespace {

constexpr int kSide = 100; // quads along each side: 2 x 100 x 100 triangles
// 101 x 101 = 10,201 grid points.
constexpr int kPoints = (kSide + 1) * (kSide + 1);

// A gentle bump surface with heights between -0.1 and 0.1.
float Height(int x, int y) { return 0.1f * std::sin(x * 0.3f) * std::cos(y * 0.2f); }
// Row-major: (3, 2) is 2 x 101 + 3 = 205.
int Index(int x, int y) { return y * (kSide + 1) + x; }

// Each quad gives two triangles sharing its diagonal from (x, y) to (x + 1, y + 1), so f is called
// 20,000 times.
template <class F> void ForEachTriangle(F&& f)
{
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            f(Index(x, y), Index(x + 1, y), Index(x + 1, y + 1));
            f(Index(x, y), Index(x + 1, y + 1), Index(x, y + 1));
        }
}

// Appends integers and floats to s in big- or little-endian byte order, as the constructor chose.
class Bytes {
public:
    explicit Bytes(bool big) : big_(big) {}
    void u8(uint8_t v) { s.push_back(static_cast<char>(v)); }
    void u16(uint16_t v) { big_ ? (u8(v >> 8), u8(v & 0xFF)) : (u8(v & 0xFF), u8(v >> 8)); }
    void u32(uint32_t v) { big_ ? (u16(v >> 16), u16(v & 0xFFFF)) : (u16(v & 0xFFFF), u16(v >> 16)); }
    // The float's bits are copied into an integer and written with the chosen byte order.
    void f32(float f)
    {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        u32(b);
    }
    // Patches the size at `at` (`width` bytes, counting from `from`).
    void patch(std::size_t at, std::size_t from, int width)
    {
        const std::size_t n = s.size() - from;
        for (int i = 0; i < width; ++i)
            s[at + i] = static_cast<char>(big_ ? n >> (8 * (width - 1 - i)) : n >> (8 * i));
    }
    std::string s;

private:
    bool big_;
};

std::string Make3ds()
{
    Bytes b(false);
    // A stack of the offsets of open chunks; the nesting here goes six deep.
    std::size_t open[8];
    int depth = 0;
    auto begin = [&](uint16_t id) {
        open[depth++] = b.s.size();
        b.u16(id);
        b.u32(0);
    };
    auto end = [&]() {
        const std::size_t at = open[--depth];
        // The size covers the whole chunk, header included, and sits two bytes after its start,
        // behind the two-byte id.
        b.patch(at + 2, at, 4);
    };
    begin(0x4D4D);
    begin(0x3D3D);
    begin(0x4000);
    b.s += std::string("Grid\0", 5);
    begin(0x4100);
    begin(0x4110);
    // 10,201 points fit the 16-bit count, as do the 20,000 faces below.
    b.u16(kPoints);
    for (int y = 0; y <= kSide; ++y)
        for (int x = 0; x <= kSide; ++x)
            b.f32(static_cast<float>(x)), b.f32(static_cast<float>(y)), b.f32(Height(x, y));
    end();
    begin(0x4120);
    b.u16(2 * kSide * kSide);
    // Three point indices and a zero flag word per face.
    ForEachTriangle([&](int a, int c, int d) { b.u16(a), b.u16(c), b.u16(d), b.u16(0); });
    // Opened inside the face chunk, before it is closed, with a u32 of 1 for each of the 20,000
    // faces.
    begin(0x4150);
    for (int i = 0; i < 2 * kSide * kSide; ++i)
        b.u32(1);
    // The six ends close the chunks innermost first, each patching its own size.
    end();
    end();
    end();
    end();
    end();
    end();
    return b.s;
}

std::string MakeAse()
{
    std::string t = "*3DSMAX_ASCIIEXPORT 200\n*GEOMOBJECT {\n *NODE_NAME \"Grid\"\n *MESH {\n  *MESH_NUMVERTEX " +
                    std::to_string(kPoints) + "\n  *MESH_VERTEX_LIST {\n";
    char line[160];
    for (int y = 0; y <= kSide; ++y)
        for (int x = 0; x <= kSide; ++x) {
            // The height goes out with four decimals; x and y are whole numbers.
            std::snprintf(line, sizeof line, "   *MESH_VERTEX %d %d.0 %d.0 %.4f\n", Index(x, y), x, y, Height(x, y));
            t += line;
        }
    t += "  }\n  *MESH_FACE_LIST {\n";
    int face = 0;
    // Faces are numbered from 0 in ForEachTriangle's order.
    ForEachTriangle([&](int a, int b, int c) {
        std::snprintf(line, sizeof line,
                      "   *MESH_FACE %d: A: %d B: %d C: %d AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 1 *MESH_MTLID 0\n", face++,
                      a, b, c);
        t += line;
    });
    t += "  }\n }\n}\n";
    return t;
}

std::string MakeLwo(bool second)
{
    Bytes b(true);
    b.s = "FORM";
    b.u32(0);
    b.s += second ? "LWO2" : "LWOB";
    // Writes the id and a zero size, the body, then patches the size counting only the body; a
    // body of odd length gets a pad byte left out of the size.
    auto chunk = [&](const char* id, auto&& body) {
        b.s += id;
        const std::size_t at = b.s.size();
        b.u32(0);
        body();
        b.patch(at, at + 4, 4);
        if ((b.s.size() - at) & 1)
            b.u8(0);
    };
    // A six-byte name, even in length.
    chunk(second ? "TAGS" : "SRFS", [&] { b.s += std::string("Skin\0\0", 6); });
    chunk("PNTS", [&] {
        for (int y = 0; y <= kSide; ++y)
            for (int x = 0; x <= kSide; ++x)
                b.f32(static_cast<float>(x)), b.f32(Height(x, y)), b.f32(static_cast<float>(y));
    });
    chunk("POLS", [&] {
        if (second)
            b.s += "FACE";
        ForEachTriangle([&](int p, int q, int r) {
            // Each polygon is a count of 3 and three 16-bit indices; the older format adds a
            // surface number of 1.
            b.u16(3), b.u16(p), b.u16(q), b.u16(r);
            if (!second)
                b.u16(1);
        });
    });
    if (second) {
        chunk("PTAG", [&] {
            b.s += "SURF";
            for (int i = 0; i < 2 * kSide * kSide; ++i)
                b.u16(i < 0xFF00 ? i : 0), b.u16(0);
        });
    }
    chunk("SURF", [&] {
        b.s += std::string("Skin\0\0", 6);
        if (second) {
            b.s += std::string("\0\0", 2);
            b.s += "SMAN";
            b.u16(4);
            b.f32(1.0f);
        } else {
            b.s += "FLAG";
            b.u16(2);
            b.u16(4);
        }
    });
    // The FORM size, patched last, counts everything after its own field: the four-byte type and
    // all chunks.
    b.patch(4, 8, 4);
    return b.s;
}

// Registers the readers and adds the five files to a memory provider; each benchmark builds one
// before its loop and keeps it through the loop.
struct Files {
    Files()
    {
        import_readers::register_all();
        provider.Add("grid.3ds", Make3ds());
        provider.Add("grid.ase", MakeAse());
        provider.Add("grid1.lwo", MakeLwo(false));
        provider.Add("grid2.lwo", MakeLwo(true));
        // A dialect-3 scene that names grid2.lwo, so BM_LoadLws pays for the LWO2 load as well.
        provider.Add("grid.lws", "LWSC\n3\nFramesPerSecond 30\nLoadObjectLayer 1 grid2.lwo\n");
    }
    CMemoryFileProvider provider;
};

void LoadScene(benchmark::State& state, const char* name)
{
    Files files;
    for (auto _ : state) {
        // Each iteration loads and then deletes a whole scene, so teardown is in the time too.
        std::unique_ptr<scene_c> scene(scene_c::load("bench", name, nullptr));
        benchmark::DoNotOptimize(scene.get());
    }
    // Counted as triangles: 20,000 an iteration.
    state.SetItemsProcessed(state.iterations() * 2 * kSide * kSide);
}

void LoadObject(benchmark::State& state, const char* name)
{
    Files files;
    for (auto _ : state) {
        const CMemoryFile file(name);
        // The object is read through a CMemoryFile opened by name for each iteration, and freed by
        // the unique_ptr before the next.
        std::unique_ptr<geom_object_c> mesh(mesh_c::load("bench", file, 0, true, true, 0, nullptr));
        benchmark::DoNotOptimize(mesh.get());
    }
    state.SetItemsProcessed(state.iterations() * 2 * kSide * kSide);
}

void BM_Load3ds(benchmark::State& state) { LoadScene(state, "grid.3ds"); }
void BM_LoadAse(benchmark::State& state) { LoadScene(state, "grid.ase"); }
void BM_LoadLwob(benchmark::State& state) { LoadObject(state, "grid1.lwo"); }
void BM_LoadLwo2(benchmark::State& state) { LoadObject(state, "grid2.lwo"); }
void BM_LoadLws(benchmark::State& state) { LoadScene(state, "grid.lws"); }

} // namespace

BENCHMARK(BM_Load3ds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLwob)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLwo2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLws)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
