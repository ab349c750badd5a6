#pragma once
// lwo_reader_c: reads a LightWave object file (an IFF "FORM" of type "LWOB" or "LWO2", held whole in
// memory) into one mesh: per surface a point element (one-point polygons), a line element (two-point
// polygons) and a triangle element, each with a copy of the surface's material. Polygons of more
// points are not supported. LightWave's axes are the engine's.
//
// The first format stops at every fault of the file (fatal, module "Q5K", the file's name); the
// second reports most faults of the content as warnings and goes on.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/errors/ErrorLog.h"
#include "engine/material/Material.h"
#include "import/common/IffChunkReader.h"
#include "image/projection/TextureProjection.h"

class CMemoryFile;
class envelope_c;
class mesh_c;
class renderer_c;

class lwo_reader_c {
public:
    // The file stays the caller's and must outlive the reader.
    explicit lwo_reader_c(const CMemoryFile& file);
    ~lwo_reader_c();
    lwo_reader_c(const lwo_reader_c&) = delete;
    lwo_reader_c& operator=(const lwo_reader_c&) = delete;

    // Each reads the form type (a fresh reader is needed for the other test).
    bool check_lwob();
    bool check_lwo2();
    void read_format1(mesh_c& mesh, bool antialiasing, bool mipmapping, int specular_map_size, renderer_c* renderer);
    void read_format2(mesh_c& mesh, int layer, bool antialiasing, bool mipmapping, int specular_map_size,
                      renderer_c* renderer);

    struct surface_c;
    struct polygon_c;
    struct clip_c;
    struct envelope_record_c;
    struct uv_map_c;

private:
    bool check_form(uint32_t type);
    // Format 1.
    void read_surface_names(iff_chunk_reader_c& chunk);
    void read_points(iff_chunk_reader_c& chunk, mesh_c& mesh);
    void read_polygons1(iff_chunk_reader_c& chunk);
    void read_surface1(iff_chunk_reader_c& chunk, bool mipmapping, int specular_map_size, renderer_c* renderer);
    // Format 2.
    const char* read_polygons2(iff_chunk_reader_c& chunk);
    const char* read_polygon_tags(iff_chunk_reader_c& chunk);
    const char* read_uv_map(iff_chunk_reader_c& chunk);
    const char* read_clip(iff_chunk_reader_c& chunk);
    const char* read_envelope(iff_chunk_reader_c& chunk);
    void read_surface2(iff_chunk_reader_c& chunk, bool mipmapping, int specular_map_size, renderer_c* renderer);
    void read_texture_block(iff_chunk_reader_c& block, surface_c& surface);
    void bind_envelope(material_c& material, uint32_t index, float* field, int component) const;
    void warn(const char* message) const;
    // Both formats.
    // Drops the polygons read so far and with them every surface's counts (a later polygon list replaces
    // an earlier one).
    void forget_polygons();
    surface_c* find_surface(const std::string& name) const;
    void compute_normals(const char* missing_point);
    void build_elements(mesh_c& mesh, bool antialiasing, bool with_uv_maps);

    std::string location_;
    CErrorSource errors_;
    const unsigned char* data_;
    std::size_t size_;
    iff_chunk_reader_c form_;
    std::vector<std::unique_ptr<surface_c>> surfaces_;
    std::vector<polygon_c> polygons_;
    std::vector<std::unique_ptr<clip_c>> clips_;
    std::vector<std::unique_ptr<envelope_record_c>> envelopes_;
    std::vector<std::unique_ptr<uv_map_c>> uv_maps_;
    float* points_ = nullptr;
    uint32_t point_count_ = 0;
    bool has_points_ = false;
};
