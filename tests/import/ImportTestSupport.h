#pragma once
// Helpers of the model reader tests: files in memory, writers of little-endian (3D Studio) and
// big-endian (LightWave) chunk files, reading a scene or object through the engine's reader tables,
// and small finders over what a reader built.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/filesystem/MemoryFileProvider.h"
#include "engine/mesh/MeshElement.h"
#include "engine/scene/Scene.h"
#include "tests/support/TestSupport.h"

namespace brktest {

// Byte writer of chunk files. Chunks nest: begin() writes the header, end() patches the length.
class ChunkWriter {
public:
    explicit ChunkWriter(bool big_endian) : big_(big_endian) {}

    ChunkWriter& u8(uint8_t v);
    ChunkWriter& u16(uint16_t v);
    ChunkWriter& u32(uint32_t v);
    ChunkWriter& f32(float v);
    ChunkWriter& vec(float x, float y, float z) { return f32(x).f32(y).f32(z); }
    ChunkWriter& bytes(const std::string& s);
    // Zero-terminated; padded to even length when `pad`.
    ChunkWriter& str(const std::string& s, bool pad = false);
    ChunkWriter& id(const char* four) { return bytes(std::string(four, 4)); }
    // 3D Studio: u16 id, u32 length (header included).
    ChunkWriter& begin3ds(uint16_t id);
    // IFF: four-character id, size of 4 or 2 bytes (data only, pad byte after odd sizes).
    ChunkWriter& begin_iff(const char* id, int width = 4);
    ChunkWriter& end();
    const std::string& data() const { return out_; }

private:
    struct Open {
        std::size_t at;
        int width;
        bool iff;
    };
    bool big_;
    std::string out_;
    std::vector<Open> open_;
};

// A fresh file table on top of the providers, with the model readers registered.
class ModelFiles {
public:
    ModelFiles();
    void Add(const std::string& name, const std::string& bytes) { files_.Add(name, bytes); }
    // Adds a file of the shared test material under its own name; false when it is absent.
    bool AddTestData(const std::string& relative);

private:
    CMemoryFileProvider files_;
};

// Reads a scene file through the scene readers (null when none accepts it).
std::unique_ptr<scene_c> ReadScene(const std::string& name, renderer_c* renderer = nullptr);
// Reads an object file through the object readers (two LightWave formats); fatal when neither knows it.
std::unique_ptr<mesh_c> ReadObject(const std::string& name, int layer = 0, renderer_c* renderer = nullptr);

// Every element of a mesh, opaque then transparent.
std::vector<const mesh_c::element_c*> Elements(const mesh_c& mesh);
const mesh_c::triangle_mesh_c* TriangleElement(const mesh_c& mesh, const std::string& name);
const mesh_c* FindMesh(const scene_c& scene, const std::string& name);

// A small RGB picture as PNG bytes.
std::string MakePng(int width, int height);

} // namespace brktest
