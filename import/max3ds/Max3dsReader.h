#pragma once
// max3ds_reader_c: reads a 3D Studio mesh file (little-endian chunks under the main chunk 0x4D4D),
// held whole in memory, into a scene: one mesh per named triangle object with one triangle element per
// material, a light per light object, a camera per camera object, the ambient and background colours
// and the materials with their texture maps. The file's Z axis is up and the engine's Y axis is: every
// position is stored as (x, z, y) and every triangle's corners are taken in reverse order. Keyframe
// data is not read. Every fault of the file is fatal (module "Q5K", the file's name as location).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/DirectoryScope.h"
#include "engine/material/Material.h"

class CMemoryFile;
class mesh_c;
class renderer_c;
class scene_c;

class max3ds_reader_c {
public:
    explicit max3ds_reader_c(const CMemoryFile& file);
    ~max3ds_reader_c();
    max3ds_reader_c(const max3ds_reader_c&) = delete;
    max3ds_reader_c& operator=(const max3ds_reader_c&) = delete;

    static bool check_magic(const unsigned char* data, std::size_t size);
    // Reads the first main chunk into the scene.
    void load(scene_c& scene, renderer_c* renderer);

    // A material of the file with the tiling of its maps.
    struct material_record_c {
        std::string name;
        material_c material;
        float u_scale = 1.0f, v_scale = 1.0f;
        float u_offset = 0.0f, v_offset = 0.0f;
        uint32_t face_count = 0;
    };

    // A bounded view of chunk data.
    struct cursor_c {
        const unsigned char* p = nullptr;
        std::size_t left = 0;
    };

private:
    struct face_c;

    void read_main(cursor_c main);
    void read_editor(cursor_c editor);
    void read_named_object(cursor_c object);
    bool read_triangle_object(cursor_c data, mesh_c& mesh);
    void read_light(cursor_c data, const std::string& name);
    void read_camera(cursor_c data, const std::string& name);
    void read_material(cursor_c data);
    material_record_c* find_material(const char* name) const;
    material_record_c* default_material();

    // Bounded readers: the fatal "Unexpected end of file!" when the data is too short.
    uint16_t next_chunk(cursor_c& level, cursor_c& data) const;
    const unsigned char* take(cursor_c& c, std::size_t n) const;
    void need(const cursor_c& c, std::size_t n) const;
    uint16_t read_u16(cursor_c& c) const;
    int16_t read_i16(cursor_c& c) const { return static_cast<int16_t>(read_u16(c)); }
    uint32_t read_u32(cursor_c& c) const;
    float read_float(cursor_c& c) const;
    void read_vector(cursor_c& c, float* v) const;
    std::string read_name(cursor_c& c) const;
    void read_color_chunk(cursor_c c, float* colour) const;
    int read_percentage(cursor_c c) const;
    std::string read_map(cursor_c c, material_record_c& record, int& percentage) const;

    const unsigned char* data_;
    std::size_t size_;
    std::string location_;
    CErrorSource errors_;
    CDirectoryScope directory_;
    std::vector<std::unique_ptr<material_record_c>> materials_;
    scene_c* scene_ = nullptr;
    renderer_c* renderer_ = nullptr;
};
