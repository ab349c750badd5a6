#pragma once
// rt_grid_c: a screen process that draws one analytic surface (an endless floor, a tunnel, a sky
// sphere) without a mesh. It casts a ray from the camera through every vertex of a coarse screen grid,
// finds where the ray meets the surface, projects that point into texture coordinates, and has the
// renderer draw every cell as a textured quad at its fixed screen position.

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "engine/effects/Process.h"
#include "engine/raytest/RtObject.h"

class renderer_c;

// A grid vertex: where its ray meets the surface (world space, finite), its fixed screen position in
// normalised device coordinates, and its shade (fade with distance / hit distance).
struct rt_grid_vertex_c {
    float hit[3];
    float x;
    float y;
    float shade;
};

// One corner of a cell: its vertex and the texture coordinates computed for it in this cell.
struct rt_grid_corner_c {
    rt_grid_vertex_c* vertex;
    float u;
    float v;
};

// Corners in the order top-left, top-right, bottom-right, bottom-left.
struct rt_grid_cell_c {
    rt_grid_corner_c corners[4];
};

class rt_grid_c : public process_c {
public:
    // Reads the RTOBJECT file and builds the tables. Fewer than 1 column or row is the fatal "Invalid
    // grid size!" (module "Q5K", the file name). A table that cannot be allocated stays null and the
    // grid draws nothing.
    rt_grid_c(const char* name, uint32_t columns, uint32_t rows, const char* file_name, float fade_with_distance,
              renderer_c* renderer);
    // Copies the surface (cloning its primitive) and the parameters; fresh tables.
    rt_grid_c(const rt_grid_c& other);
    rt_grid_c& operator=(const rt_grid_c&) = delete;
    ~rt_grid_c() override;

    process_c* clone() const override { return new rt_grid_c(*this); }
    // Casts the rays of this camera's view, computes texture coordinates and draws. The time is not
    // used: the picture follows the camera only.
    void apply(camera_c* camera, float time) override;
    std::size_t get_memory_size() const override;
    int get_primitive_count(int kind) const override;
    void describe(std::ostream& os) const override;

    // A hit point, texture coordinate or shade beyond this magnitude is clamped to it, so that a miss
    // (distance FLT_MAX) never hands OpenGL an infinity.
    static constexpr float kFiniteLimit = 1e30f;
    // The most columns and the most rows a grid may have.
    static constexpr uint32_t kMaxCells = 1024;

    const rt_object_c& get_surface() const { return surface_; }
    uint32_t get_columns() const { return columns_; }
    uint32_t get_rows() const { return rows_; }
    float get_fade_with_distance() const { return fade_; }
    // (columns + 1) x (rows + 1), row by row from the top; null when not allocated.
    const rt_grid_vertex_c* get_vertices() const { return vertices_; }
    // columns x rows, row by row; null when not allocated.
    const rt_grid_cell_c* get_cells() const { return cells_; }

private:
    void build_tables();

    rt_object_c surface_;
    rt_grid_vertex_c* vertices_ = nullptr;
    rt_grid_cell_c* cells_ = nullptr;
    uint32_t columns_;
    uint32_t rows_;
    float fade_;
    renderer_c* renderer_; // borrowed
};
