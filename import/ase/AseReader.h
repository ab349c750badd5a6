#pragma once
// ase_reader_c: reads an ASCII scene export ("*3DSMAX_ASCIIEXPORT" 200) into a scene: its materials,
// its geometry objects as meshes, its cameras and lights, the ambient and background colours and the
// environment map. The file's Z axis is up and the engine's Y axis is: positions, directions and
// matrices have Y and Z exchanged, triangle corners are stored in reverse order and texture v becomes
// 1 - v. Faults of the content are warnings; a token missing at the end of the file is fatal.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/math/Matrix34.h"
#include "engine/material/Material.h"
#include "import/common/TextFileReader.h"

class renderer_c;
class scene_c;

class ase_reader_c : public text_file_reader_c {
public:
    explicit ase_reader_c(const CMemoryFile& file);
    ~ase_reader_c() override;

    bool check_header();
    void read_scene(scene_c& scene, renderer_c* renderer);

    // A map block of a material or of the scene.
    struct map_record_c {
        std::string class_name;
        float amount = 1.0f;
        std::string bitmap;
        float u_offset = 0.0f, v_offset = 0.0f;
        float u_tiling = 1.0f, v_tiling = 1.0f;
        float angle = 0.0f;
        bool filter = true;
        std::vector<std::unique_ptr<map_record_c>> sub_maps;
    };

    struct material_record_c {
        std::string name;
        material_c material;
        float u_offset = 0.0f, v_offset = 0.0f, u_tiling = 1.0f, v_tiling = 1.0f, angle = 0.0f;
        std::vector<std::unique_ptr<material_record_c>> sub_materials;
    };

    // A *NODE_TM block.
    struct transform_c {
        std::string name;
        CMatrix34 matrix;
        float position[3] = {0, 0, 0};
        float rotation_axis[3] = {0, 0, 0};
        float rotation_angle = 0.0f;
        float scale[3] = {0, 0, 0};
        float scale_axis[3] = {0, 0, 0};
        float scale_axis_angle = 0.0f;
    };

    const std::vector<std::unique_ptr<material_record_c>>& materials() const { return materials_; }

private:
    struct face_c;
    struct mesh_data_c;

    // Walks one block: `keyword` is called for each word at depth 1 and reads the keyword's values.
    template <class F> void walk_block(F&& keyword);
    void skip_block();

    void read_scene_block();
    void read_map(map_record_c& map);
    void read_material_list();
    void read_material(material_record_c& record);
    void finish_material(material_record_c& record, const float* diffuse, const float* specular, float shine_strength,
                         float transparency, float wire_size, bool wire_units, bool filter_transparency, bool additive,
                         const map_record_c* diffuse_map, const map_record_c* opacity_map,
                         const map_record_c* reflect_map);
    void read_geometry_object();
    void read_transform(transform_c& tm);
    void read_mesh(mesh_data_c& mesh);
    void read_camera_object();
    void read_light_object();
    void build_mesh(const std::string& name, const transform_c& tm, mesh_data_c& data, int material_ref,
                    const float* wire_colour, uint32_t object_flags);
    void warn(const char* message) const { errors().Warn(message); }

    // Sub-materials and sub-maps within each other, at most this deep (the reading recurses).
    static constexpr int kMaxNesting = 32;
    int nesting_ = 0;
    std::vector<std::unique_ptr<material_record_c>> materials_;
    scene_c* scene_ = nullptr;
    renderer_c* renderer_ = nullptr;
    std::size_t text_size_ = 0;
};
