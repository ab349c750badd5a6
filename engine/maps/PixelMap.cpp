/*
 * Builds and owns the tile grid that the renderer draws. apply calls rebuild_grid whenever the
 * renderer's screen size differs from the one the grid was built for. rebuild_grid frees the old
 * grid and places the vertices, then scales the picture to the screen and makes one still map per
 * tile with the renderer as its cache. columns_ and rows_ stay zero unless a build finished.
 */
#include "engine/maps/PixelMap.h"

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/FileShell.h"
#include "engine/maps/Map.h"
#include "engine/render/Renderer.h"
#include "engine/texture/TextureDesc.h"
#include "image/Image.h"
#include "image/ImageView.h"

pixel_map_c::pixel_map_c(const char* name, const char* path, float transparency, bool additive, renderer_c* renderer)
    : process_c(name), path_(FileShell::ResolvePath(path)), transparency_(transparency), additive_(additive),
      renderer_(renderer)
{}

pixel_map_c::pixel_map_c(const pixel_map_c& other)
    : process_c(other), path_(other.path_), transparency_(other.transparency_), additive_(other.additive_),
      renderer_(other.renderer_)
{}

pixel_map_c::~pixel_map_c() { free_grid(); }

void pixel_map_c::free_grid()
{
    if (cells_) {
        // The tiles were made for one screen size under keys that the next grid uses again: they
        // leave the cache with their maps, so a new size gets new tiles rather than the old ones.
        for (uint32_t i = 0; i < cell_count_; ++i) {
            // The texture is read before the map is deleted, because the map is gone afterwards.
            // Cells left without a map by a failed build are skipped.
            texture_c* tile = cells_[i].map != nullptr ? cells_[i].map->get_texture() : nullptr;
            delete cells_[i].map;
            if (tile != nullptr && renderer_ != nullptr)
                renderer_->discard(tile);
        }
    }
    delete[] cells_;
    delete[] vertices_;
    cells_ = nullptr;
    vertices_ = nullptr;
    cell_count_ = 0;
    columns_ = rows_ = 0;
}

uint32_t pixel_map_c::count_tiles(int32_t side, int32_t length, int32_t* sizes)
{
    // A side below one pixel would never advance.
    int32_t s = side < 1 ? 1 : side;
    int32_t position = 0;
    uint32_t count = 0;
    while (position < length) {
        // The side only shrinks, halving until the tile fits, and it stops at one pixel, so any
        // remainder is covered: 7 with side 4 gives 4, 2, 1. A length of zero or less gives no
        // tiles.
        while (s > 1 && position + s > length)
            s /= 2;
        if (sizes)
            sizes[count] = s;
        position += s;
        ++count;
    }
    return count;
}

void pixel_map_c::apply(camera_c*, float)
{
    if (renderer_ == nullptr)
        return;
    if (renderer_->get_screen_width() != screen_width_ || renderer_->get_screen_height() != screen_height_)
        rebuild_grid();
    if (columns_ == 0 || rows_ == 0)
        return;
    renderer_->draw_pixel_map(this);
}

void pixel_map_c::rebuild_grid()
{
    // The size is stored before anything can fail, so a picture that does not load is retried only
    // after the screen size changes again, not on every frame.
    screen_width_ = renderer_->get_screen_width();
    screen_height_ = renderer_->get_screen_height();
    free_grid();
    const int32_t w = screen_width_;
    const int32_t h = screen_height_;
    if (w <= 0 || h <= 0)
        return;

    const int32_t max_size = renderer_->get_max_texture_size();
    // Each side is the largest texture size halved until it fits. With 2048 at 800 x 600 both
    // sides become 512, giving columns 512, 256, 32 and rows 512, 64, 16, 8: 3 x 4 tiles over 4 x
    // 5 vertices.
    int32_t s = max_size < 1 ? 1 : max_size;
    while (s > w)
        s /= 2;
    int32_t t = max_size < 1 ? 1 : max_size;
    while (t > h)
        t /= 2;
    // count_tiles runs once to size the tables and again to fill them.
    std::vector<int32_t> column_sizes(count_tiles(s, w));
    std::vector<int32_t> row_sizes(count_tiles(t, h));
    const uint32_t columns = count_tiles(s, w, column_sizes.data());
    const uint32_t rows = count_tiles(t, h, row_sizes.data());

    auto* vertices = new (std::nothrow) pixel_map_vertex_c[(columns + 1) * (rows + 1)];
    // The trailing () value-initialises the cells, so every map pointer starts null, which
    // free_grid relies on when the build stops early.
    auto* cells = new (std::nothrow) pixel_map_cell_c[columns * rows]();
    if (vertices == nullptr || cells == nullptr) {
        // A grid without its tables would be drawn from null tables.
        delete[] vertices;
        delete[] cells;
        ErrorLog::Fatal("Q5K", get_name(), "Out of memory!");
        return;
    }

    // Tile boundaries in pixels, the last one the screen edge.
    std::vector<int32_t> xs(columns + 1), ys(rows + 1);
    xs[0] = ys[0] = 0;
    for (uint32_t i = 0; i < columns; ++i)
        xs[i + 1] = xs[i] + column_sizes[i];
    for (uint32_t j = 0; j < rows; ++j)
        ys[j + 1] = ys[j] + row_sizes[j];
    for (uint32_t j = 0; j <= rows; ++j) {
        for (uint32_t i = 0; i <= columns; ++i) {
            pixel_map_vertex_c& v = vertices[j * (columns + 1) + i];
            // x runs from -1 at the left edge to 1 at the right, and y runs from 1 at the top to
            // -1 at the bottom. The boundary at 512 of 800 pixels gives x = 0.28.
            v.x = 2.0f * static_cast<float>(xs[i]) / static_cast<float>(w) - 1.0f;
            v.y = 1.0f - 2.0f * static_cast<float>(ys[j]) / static_cast<float>(h);
        }
    }
    // The grid counts as built only once every cell has its map; until then it draws nothing.
    vertices_ = vertices;
    cells_ = cells;
    cell_count_ = columns * rows;

    image_c picture(path_.c_str(), IMAGE_FORMAT_RGB);
    if (!picture.is_valid()) {
        free_grid();
        return;
    }
    if (picture.width != w || picture.height != h)
        picture.BicubicScale(w, h);

    uint32_t n = 1;
    for (uint32_t j = 0; j < rows; ++j) {
        for (uint32_t i = 0; i < columns; ++i, ++n) {
            const image_view_c view(picture, xs[i], ys[j], column_sizes[i], row_sizes[j]);
            image_c tile(view);
            // Keys number the tiles from 1 in row order after the path, so each tile gets a
            // texture of its own.
            const CCountedString key = CCountedString::Format("%s (%u)", path_.c_str(), n);
            const texture_desc_c request(key.c_str(), &tile, false, false, true, true);
            pixel_map_cell_c& cell = cells_[j * columns + i];
            cell.map = new still_map_c(renderer_, request);
            cell.corners[0] = &vertices_[j * (columns + 1) + i];
            cell.corners[1] = &vertices_[j * (columns + 1) + i + 1];
            cell.corners[2] = &vertices_[(j + 1) * (columns + 1) + i + 1];
            cell.corners[3] = &vertices_[(j + 1) * (columns + 1) + i];
        }
    }
    columns_ = columns;
    rows_ = rows;
}

std::size_t pixel_map_c::get_memory_size() const
{
    // The vertex term is zeroed without a grid, where (0 + 1) x (0 + 1) would still count one
    // vertex.
    return sizeof(*this) + sizeof(pixel_map_cell_c) * columns_ * rows_ +
           sizeof(pixel_map_vertex_c) * (columns_ + 1) * (rows_ + 1) * (columns_ && rows_ ? 1 : 0);
}

int pixel_map_c::get_primitive_count(int kind) const
{
    return (kind == 0 || kind == 4) ? static_cast<int>(columns_ * rows_) : 0;
}

void pixel_map_c::describe(std::ostream& os) const
{
    os << "PIXEL MAP \"" << get_name() << "\"\n";
    os << "Image \"" << path_.c_str() << "\"\n";
    os << "Grid: " << columns_ << "x" << rows_ << "\n";
    os << "Maps: " << columns_ * rows_ << "\n";
    os << "Screen Size: " << screen_width_ << "x" << screen_height_ << "\n";
    if (additive_)
        os << "Additive\n";
    if (transparency_ > 0.0f)
        os << "Transparency: " << transparency_ << "\n";
}
