/*
 * Implements the ray-cast grid. Construction checks the grid size, loads the surface and builds a
 * vertex table of (columns+1) by (rows+1) screen points and a cell table whose corners point into
 * it. Each apply call walks the vertex table in the same row-major order. It casts one ray per
 * vertex from the camera and stores the clamped hit point and shade, then projects every cell's
 * four hit points into texture coordinates and passes the grid to the renderer. Cells share
 * vertices but hold their own texture coordinates, so neighbouring cells may map one vertex
 * differently.
 */
#include "engine/raytest/RtGrid.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "base/errors/ErrorLog.h"
#include "base/math/Matrix3.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"

namespace {

// Checked before the file is read: a grid without columns or rows would divide by zero, and one of
// millions of cells would ask for gigabytes of tables and rays.
const char* checked_file(const char* file_name, uint32_t columns, uint32_t rows)
{
    if (columns < 1 || rows < 1 || columns > rt_grid_c::kMaxCells || rows > rt_grid_c::kMaxCells)
        ErrorLog::Fatal("Q5K", file_name, "Invalid grid size!");
    return file_name;
}

// NaN becomes 0; anything beyond the limit the limit.
float finite(float x)
{
    // Every comparison with NaN is false, so NaN passes both limits and is caught by x == x. For
    // example, finite(FLT_MAX) is 1e30 and finite(NaN) is 0.
    if (x > rt_grid_c::kFiniteLimit)
        return rt_grid_c::kFiniteLimit;
    if (x < -rt_grid_c::kFiniteLimit)
        return -rt_grid_c::kFiniteLimit;
    return x == x ? x : 0.0f;
}

template <class T> T* allocate_zeroed(std::size_t count)
{
    // Guards count * sizeof(T) against overflow. With nothrow a failed allocation also yields
    // null, and the trailing () zero-initialises every element.
    if (count > SIZE_MAX / sizeof(T))
        return nullptr;
    return new (std::nothrow) T[count]();
}

} // namespace

// surface_ is the first member initialised, so calling checked_file inside its initialiser checks
// the size before the surface reads its file.
rt_grid_c::rt_grid_c(const char* name, uint32_t columns, uint32_t rows, const char* file_name, float fade_with_distance,
                     renderer_c* renderer)
    : process_c(name), surface_(checked_file(file_name, columns, rows), renderer), columns_(columns), rows_(rows),
      fade_(fade_with_distance), renderer_(renderer)
{
    build_tables();
}

rt_grid_c::rt_grid_c(const rt_grid_c& other)
    : process_c(other), surface_(other.surface_), columns_(other.columns_), rows_(other.rows_), fade_(other.fade_),
      renderer_(other.renderer_)
{
    // vertices_ and cells_ start null from their default initialisers, so the copy builds tables
    // of its own rather than sharing the other grid's.
    build_tables();
}

rt_grid_c::~rt_grid_c()
{
    delete[] cells_;
    delete[] vertices_;
}

void rt_grid_c::build_tables()
{
    const std::size_t across = std::size_t(columns_) + 1;
    const std::size_t down = std::size_t(rows_) + 1;
    // At the 1024 by 1024 limit these are 1,050,625 vertices and 1,048,576 cells.
    vertices_ = allocate_zeroed<rt_grid_vertex_c>(across * down);
    cells_ = allocate_zeroed<rt_grid_cell_c>(std::size_t(columns_) * rows_);
    if (vertices_ == nullptr || cells_ == nullptr) {
        // A grid with one table and not the other could not be drawn: neither is kept.
        delete[] vertices_;
        delete[] cells_;
        vertices_ = nullptr;
        cells_ = nullptr;
        return;
    }
    // Screen positions step in single precision, as the cells meet exactly at shared vertices.
    const float step_x = 2.0f / static_cast<float>(columns_);
    const float step_y = 2.0f / static_cast<float>(rows_);
    float y = 1.0f;
    // Rows run from y = 1 at the top downwards and columns from x = -1 rightwards. With 4 columns
    // the step is 0.5 and x takes -1, -0.5, 0, 0.5, 1.
    for (std::size_t j = 0; j < down; ++j, y -= step_y) {
        float x = -1.0f;
        for (std::size_t i = 0; i < across; ++i, x += step_x) {
            rt_grid_vertex_c& v = vertices_[j * across + i];
            v.x = x;
            v.y = y;
        }
    }
    for (std::size_t j = 0; j < rows_; ++j) {
        for (std::size_t i = 0; i < columns_; ++i) {
            rt_grid_cell_c& cell = cells_[j * columns_ + i];
            // Cell (i, j) takes vertices (i, j), (i+1, j), (i+1, j+1), (i, j+1). With 2 columns
            // (across 3), cell 0 uses vertices 0, 1, 4, 3.
            cell.corners[0].vertex = &vertices_[j * across + i];
            cell.corners[1].vertex = &vertices_[j * across + i + 1];
            cell.corners[2].vertex = &vertices_[(j + 1) * across + i + 1];
            cell.corners[3].vertex = &vertices_[(j + 1) * across + i];
        }
    }
}

void rt_grid_c::apply(camera_c* camera, float)
{
    // A grid whose tables could not be allocated returns here and draws nothing.
    if (camera == nullptr || vertices_ == nullptr || cells_ == nullptr)
        return;

    // The view's corners at depth 1, rotated into world space.
    const float ex = camera->projection_scale_x;
    const float ey = camera->projection_scale_y;
    const CMatrix3& orientation = camera->rotation_matrix;
    // p0, p1 and p2 are the top-left, top-right and bottom-left view corners. sx and sy step one
    // column and one row, so vertex (i, j) looks along p0 + i*sx + j*sy, matching the layout from
    // build_tables.
    const CVector3 p0 = orientation.RotateVector(CVector3(-ex, ey, 1.0f));
    const CVector3 p1 = orientation.RotateVector(CVector3(ex, ey, 1.0f));
    const CVector3 p2 = orientation.RotateVector(CVector3(-ex, -ey, 1.0f));
    CVector3 sx = p1 - p0;
    sx /= static_cast<float>(columns_);
    CVector3 sy = p2 - p0;
    sy /= static_cast<float>(rows_);
    const CVector3 origin = camera->world_position;

    // The ray is the origin followed by the direction in six floats; only the direction is
    // rewritten for each vertex.
    float ray[6] = {origin.x, origin.y, origin.z, 0.0f, 0.0f, 0.0f};
    rt_grid_vertex_c* v = vertices_;
    CVector3 row = p0;
    for (uint32_t j = 0; j <= rows_; ++j, row += sy) {
        CVector3 point = row;
        for (uint32_t i = 0; i <= columns_; ++i, point += sx, ++v) {
            // The primitives take the direction as unit length: the full-precision reciprocal keeps
            // a far surface from being missed through the error of a fast estimate.
            CVector3 direction = point;
            const float k = 1.0f / std::sqrt(direction.Dot(direction));
            // A zero-length direction makes k infinite, and a NaN k also fails this test, so in
            // both cases the direction is passed on unscaled.
            if (k <= FLT_MAX)
                direction *= k;
            ray[3] = direction.x;
            ray[4] = direction.y;
            ray[5] = direction.z;
            // t is the distance along the unit direction. For example, with fade 10 a hit at t = 5
            // gives shade 2; with fade 0 the shades are never written and keep their zero from
            // allocation.
            const float t = surface_.intersect(ray);
            // finite keeps each coordinate within 1e30 in magnitude, which also covers a miss at
            // distance FLT_MAX.
            v->hit[0] = finite(origin.x + direction.x * t);
            v->hit[1] = finite(origin.y + direction.y * t);
            v->hit[2] = finite(origin.z + direction.z * t);
            // A hit at distance 0 shades as one at FLT_EPSILON rather than dividing by zero.
            if (fade_ != 0.0f)
                v->shade = finite(fade_ / (t >= FLT_EPSILON ? t : FLT_EPSILON));
        }
    }

    const texture_projection_c& projection = surface_.get_projection();
    const std::size_t cell_count = std::size_t(columns_) * rows_;
    for (std::size_t c = 0; c < cell_count; ++c) {
        rt_grid_cell_c& cell = cells_[c];
        float uv[4][2];
        // The corners' current u, v go in alongside the hit points. Whatever
        // project_texture_coords leaves in uv is clamped and stored back into this cell only.
        float* uv_out[4] = {uv[0], uv[1], uv[2], uv[3]};
        const float* points[4];
        for (int k = 0; k < 4; ++k) {
            points[k] = cell.corners[k].vertex->hit;
            uv[k][0] = cell.corners[k].u;
            uv[k][1] = cell.corners[k].v;
        }
        project_texture_coords(projection, uv_out, points, 4);
        for (int k = 0; k < 4; ++k) {
            cell.corners[k].u = finite(uv[k][0]);
            cell.corners[k].v = finite(uv[k][1]);
        }
    }

    // Without a renderer the tables are still updated on every call, but this call draws nothing.
    if (renderer_ != nullptr)
        renderer_->draw_grid(this);
}

std::size_t rt_grid_c::get_memory_size() const
{
    // The tables are counted from columns and rows; for example, a 2 by 2 grid adds 9 vertices and
    // 4 cells to the object's own size.
    const std::size_t vertices = (std::size_t(columns_) + 1) * (std::size_t(rows_) + 1);
    return sizeof(*this) + vertices * sizeof(rt_grid_vertex_c) + std::size_t(columns_) * rows_ * sizeof(rt_grid_cell_c);
}

int rt_grid_c::get_primitive_count(int kind) const
{
    // Kinds 0 and 4 report one per cell and every other kind reports 0. The clamp keeps the
    // conversion to int in range.
    if (kind != 0 && kind != 4)
        return 0;
    const uint64_t cells = uint64_t(columns_) * rows_;
    return cells > uint64_t(INT32_MAX) ? INT32_MAX : static_cast<int>(cells);
}

void rt_grid_c::describe(std::ostream& os) const
{
    // Memory is shown in whole kilobytes, truncated by integer division.
    os << "GRID \"" << get_name() << "\" (" << get_memory_size() / 1024 << " KB)\n";
    os << "Extent: " << columns_ << "x" << rows_ << "\n";
}
