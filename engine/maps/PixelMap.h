#pragma once
// pixel_map_c: a screen process that lays a picture over the whole viewport. The picture is scaled to
// the screen size and cut into power-of-two tiles, each a still map over a texture of that part of the
// picture, drawn by the renderer as a grid of quads. The grid is built on the first apply and rebuilt
// whenever the screen size changes.

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "base/strings/CCountedString.h"
#include "engine/effects/Process.h"

class map_c;
class renderer_c;

// A grid point in normalised device coordinates.
struct pixel_map_vertex_c {
    float x;
    float y;
};

// One tile: its owned map and its corners, top-left, top-right, bottom-right, bottom-left.
struct pixel_map_cell_c {
    map_c* map;
    pixel_map_vertex_c* corners[4];
};

class pixel_map_c : public process_c {
public:
    // The path is resolved against the current directory now.
    pixel_map_c(const char* name, const char* path, float transparency, bool additive, renderer_c* renderer);
    // Copies the path, transparency, additive flag and renderer; the copy starts without a grid.
    pixel_map_c(const pixel_map_c& other);
    ~pixel_map_c() override;

    process_c* clone() const override { return new pixel_map_c(*this); }
    void apply(camera_c* camera, float time) override;
    std::size_t get_memory_size() const override;
    int get_primitive_count(int kind) const override;
    void describe(std::ostream& os) const override;

    // Tiles of a side `s` (a power of two) along a length: from the largest that fits down, so
    // 800 with 512 gives 512, 256, 32. Writes the tile sizes when `sizes` is not null.
    static uint32_t count_tiles(int32_t side, int32_t length, int32_t* sizes = nullptr);

    const char* get_path() const { return path_.c_str(); }
    int32_t get_screen_width() const { return screen_width_; }
    int32_t get_screen_height() const { return screen_height_; }
    uint32_t get_columns() const { return columns_; }
    uint32_t get_rows() const { return rows_; }
    const pixel_map_vertex_c* get_vertices() const { return vertices_; }
    const pixel_map_cell_c* get_cells() const { return cells_; }
    float get_transparency() const { return transparency_; }
    bool is_additive() const { return additive_ != 0; }

private:
    void free_grid();
    void rebuild_grid();

    CCountedString path_;
    int32_t screen_width_ = 0;
    int32_t screen_height_ = 0;
    uint32_t columns_ = 0;
    uint32_t rows_ = 0;
    pixel_map_vertex_c* vertices_ = nullptr; // (columns + 1) x (rows + 1), row by row from the top
    pixel_map_cell_c* cells_ = nullptr;      // columns x rows
    uint32_t cell_count_ = 0;                // cells allocated (their maps are owned)
    float transparency_;
    uint8_t additive_;
    renderer_c* renderer_;
};
