/*
 * Holds the search-mode switch, the sizing of the rank-mark set, and the grid's layout, binning
 * and per-id linked lists. layout fixes the rectangle, the cell size and the cell count, and drops
 * every entry. insert, move and erase then keep each id in one cell's doubly linked list through
 * next_, prev_ and cell_of_, with heads_ holding each cell's first id and a last slot for points
 * that are not finite. The column and row helpers clamp the same way for binning and for the
 * header's queries, so a clamped query range still meets every clamped point. insert lays out a
 * unit grid when none exists.
 */
#include "world/volume/SpatialGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/errors/ErrorLog.h"

namespace {

rts_spatial_index_mode_t ModeFromEnvironment()
{
    const char* value = std::getenv("BRANDELKORUM_SPATIAL_INDEX");
    if (value == nullptr || *value == '\0')
        return kSpatialIndexOn;
    // Text that atoi reads as 0, including text that is not a number, turns the index off; any
    // number other than 0 or 2 leaves it on.
    switch (std::atoi(value)) {
    case 0: return kSpatialIndexOff;
    case 2: return kSpatialIndexChecked;
    default: return kSpatialIndexOn;
    }
}

rts_spatial_index_mode_t& Mode()
{
    // The function-local static reads the environment once, on first use;
    // rts_set_spatial_index_mode overwrites it afterwards.
    static rts_spatial_index_mode_t mode = ModeFromEnvironment();
    return mode;
}

} // namespace

rts_spatial_index_mode_t rts_spatial_index_mode() { return Mode(); }

void rts_set_spatial_index_mode(rts_spatial_index_mode_t mode) { Mode() = mode; }

void rts_spatial_index_differs(const char* search) { ErrorLog::FatalNoReturn("RTS", search, "Spatial index differs!"); }

void rts_rank_marks_c::resize(std::size_t capacity)
{
    // Sizes round up to 64 ranks per word and 64 words per group; for example, capacity 100 gives
    // 2 words and 1 group.
    const std::size_t words = (capacity + 63u) / 64u;
    words_.assign(words, 0);
    groups_.assign((words + 63u) / 64u, 0);
    // low_ above high_ is the empty state that mark and drain rely on.
    low_ = kNoGroup;
    high_ = 0;
}

void rts_ground_rect_t::add(const CVector3& p)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.z))
        return;
    x0 = std::min(x0, p.x);
    z0 = std::min(z0, p.z);
    x1 = std::max(x1, p.x);
    z1 = std::max(z1, p.z);
}

void rts_spatial_grid_c::layout(float x0, float z0, float x1, float z1, float cell)
{
    // The negated comparison also sends a NaN cell size to 1.
    if (!(cell >= 1.0f))
        cell = 1.0f;
    if (!(x1 >= x0) || !std::isfinite(x0) || !std::isfinite(x1)) {
        x0 = -0.5f;
        x1 = 0.5f;
    }
    if (!(z1 >= z0) || !std::isfinite(z0) || !std::isfinite(z1)) {
        z0 = -0.5f;
        z1 = 0.5f;
    }
    // Larger cells rather than more than kMaxCells of them.
    const double width = static_cast<double>(x1) - x0;
    const double depth = static_cast<double>(z1) - z0;
    double side = cell;
    // For example, a 1000 × 1000 rectangle with cell 1 needs 1001² cells, and 501² is still too
    // many, so side doubles twice to 4, giving 251² = 63,001 cells, within kMaxCells.
    while ((std::floor(width / side) + 1.0) * (std::floor(depth / side) + 1.0) > static_cast<double>(kMaxCells))
        side *= 2.0;
    x0_ = x0;
    z0_ = z0;
    x1_ = x1;
    z1_ = z1;
    inverse_cell_ = static_cast<float>(1.0 / side);
    columns_ = static_cast<int>(std::floor(width / side)) + 1;
    rows_ = static_cast<int>(std::floor(depth / side)) + 1;
    // The extra last slot is the stray cell.
    heads_.assign(static_cast<std::size_t>(columns_) * rows_ + 1, kNone);
    // Clearing cell_of_ makes every id read as absent; its stale next_ and prev_ entries are
    // overwritten when it is linked again.
    std::fill(cell_of_.begin(), cell_of_.end(), kNone);
    size_ = 0;
}

void rts_spatial_grid_c::layout_over(const rts_ground_rect_t& rect, float cell)
{
    if (rect.empty()) {
        layout(-0.5f, -0.5f, 0.5f, 0.5f, cell);
        return;
    }
    // For example, a rectangle 0..100 in x with cell 8 gives mx = 33 and a layout from −33 to 133.
    const float mx = 0.25f * (rect.x1 - rect.x0) + cell;
    const float mz = 0.25f * (rect.z1 - rect.z0) + cell;
    layout(rect.x0 - mx, rect.z0 - mz, rect.x1 + mx, rect.z1 + mz, cell);
}

bool rts_spatial_grid_c::covers(const CVector3& p) const
{
    return columns_ > 0 && p.x >= x0_ && p.x <= x1_ && p.z >= z0_ && p.z <= z1_;
}

// Monotone in x, so that a clamped query still meets every clamped point of its range.
int rts_spatial_grid_c::column_for(float x) const
{
    const float f = (x - x0_) * inverse_cell_;
    // The negated test sends f below 1, including negative and NaN values, to column 0, so column
    // 0 also holds everything left of the rectangle.
    if (!(f >= 1.0f))
        return 0;
    if (f >= static_cast<float>(columns_ - 1))
        return columns_ - 1;
    return static_cast<int>(f);
}

int rts_spatial_grid_c::row_for(float z) const
{
    const float f = (z - z0_) * inverse_cell_;
    if (!(f >= 1.0f))
        return 0;
    if (f >= static_cast<float>(rows_ - 1))
        return rows_ - 1;
    return static_cast<int>(f);
}

uint32_t rts_spatial_grid_c::cell_for(const CVector3& p) const
{
    // Only finite points are binned into columns and rows; everything else goes to the stray cell.
    if (!std::isfinite(p.x) || !std::isfinite(p.z))
        return static_cast<uint32_t>(stray_cell());
    return static_cast<uint32_t>(static_cast<std::size_t>(row_for(p.z)) * columns_ + column_for(p.x));
}

bool rts_spatial_grid_c::query_cells(const CVector3& centre, float reach, int& cx0, int& cz0, int& cx1, int& cz1) const
{
    if (columns_ == 0 || !std::isfinite(centre.x) || !std::isfinite(centre.z) || !std::isfinite(reach))
        return false;
    // A negative reach counts as a point query.
    const float r = std::max(reach, 0.0f);
    cx0 = column_for(centre.x - r);
    cx1 = column_for(centre.x + r);
    cz0 = row_for(centre.z - r);
    cz1 = row_for(centre.z + r);
    return true;
}

std::size_t rts_spatial_grid_c::count_query_cells(const CVector3& centre, float reach) const
{
    int cx0, cz0, cx1, cz1;
    if (!query_cells(centre, reach, cx0, cz0, cx1, cz1))
        return 0;
    return static_cast<std::size_t>(cx1 - cx0 + 1) * static_cast<std::size_t>(cz1 - cz0 + 1);
}

bool rts_spatial_grid_c::disc_columns(const CVector3& centre, float reach, int cz, int& from, int& to) const
{
    // The z the row holds (the edge rows hold everything beyond them), widened by a margin for the
    // rounding of the row's bounds against row_for's; the disc's half width at the nearest of them.
    const float cell = 1.0f / inverse_cell_;
    // The margin grows with the cell size and with the coordinates' magnitude, to absorb float
    // rounding in the row bounds.
    const float margin = 0.01f * cell + 1e-5f * std::max(std::fabs(z0_), std::fabs(z1_));
    // The edge rows extend to infinity because row_for clamps everything beyond the rectangle into
    // them.
    const float lo = cz == 0 ? -INFINITY : z0_ + static_cast<float>(cz) * cell - margin;
    const float hi = cz == rows_ - 1 ? INFINITY : z0_ + static_cast<float>(cz + 1) * cell + margin;
    // dz is the centre's distance to the row's nearest z, and 0 when the centre lies within the
    // row.
    const float dz = centre.z < lo ? lo - centre.z : (centre.z > hi ? centre.z - hi : 0.0f);
    if (dz > reach)
        return false;
    // The disc's half chord at dz comes first: reach 5 and dz 3 give 4, before margins.
    const float half = std::sqrt(reach * reach - dz * dz) + 0.01f * cell +
                       1e-5f * std::max(std::fabs(x0_), std::fabs(x1_)) + 1e-6f * reach;
    from = std::max(from, column_for(centre.x - half));
    to = std::min(to, column_for(centre.x + half));
    return from <= to;
}

void rts_spatial_grid_c::segment_columns(const CVector3& a, const CVector3& b, float pad, int cz, int& cx0,
                                         int& cx1) const
{
    // The z the row holds (the edge rows hold everything beyond them), widened by the pad and by a
    // margin for the rounding of the row's bounds against row_for's.
    const float cell = 1.0f / inverse_cell_;
    const float margin = 0.01f * cell + 1e-5f * std::max(std::fabs(z0_), std::fabs(z1_));
    const float lo = cz == 0 ? -INFINITY : z0_ + static_cast<float>(cz) * cell - pad - margin;
    const float hi = cz == rows_ - 1 ? INFINITY : z0_ + static_cast<float>(cz + 1) * cell + pad + margin;
    // The part of the segment within those z, as parameters along it (the nearer end when it misses).
    float t0 = 0.0f;
    float t1 = 1.0f;
    const float dz = b.z - a.z;
    if (dz != 0.0f) {
        // u and v are where the segment reaches lo and hi. When the segment misses the band, both
        // clamp to the same end, so the nearer end's x is used.
        const float u = (lo - a.z) / dz;
        const float v = (hi - a.z) / dz;
        t0 = std::clamp(std::min(u, v), 0.0f, 1.0f);
        t1 = std::clamp(std::max(u, v), 0.0f, 1.0f);
    }
    const float dx = b.x - a.x;
    const float x0 = a.x + t0 * dx;
    const float x1 = a.x + t1 * dx;
    const float xmargin = pad + 0.01f * cell + 1e-5f * std::max(std::fabs(x0_), std::fabs(x1_));
    // The column order follows the segment's x direction, so visit_segment walks from a's side
    // towards b's.
    if (dx >= 0.0f) {
        cx0 = column_for(std::min(x0, x1) - xmargin);
        cx1 = column_for(std::max(x0, x1) + xmargin);
    } else {
        cx0 = column_for(std::max(x0, x1) + xmargin);
        cx1 = column_for(std::min(x0, x1) - xmargin);
    }
}

void rts_spatial_grid_c::link(uint32_t id, uint32_t cell)
{
    // New ids are pushed at the head, so linking costs the same however full the cell is.
    const uint32_t head = heads_[cell];
    next_[id] = head;
    prev_[id] = kNone;
    if (head != kNone)
        prev_[head] = id;
    heads_[cell] = id;
    cell_of_[id] = cell;
}

void rts_spatial_grid_c::unlink(uint32_t id)
{
    const uint32_t cell = cell_of_[id];
    if (prev_[id] != kNone)
        next_[prev_[id]] = next_[id];
    else
        heads_[cell] = next_[id];
    if (next_[id] != kNone)
        prev_[next_[id]] = prev_[id];
    cell_of_[id] = kNone;
}

void rts_spatial_grid_c::insert(uint32_t id, const CVector3& p)
{
    if (columns_ == 0)
        layout(-0.5f, -0.5f, 0.5f, 0.5f, 1.0f);
    // Inserting an id already present only moves it, so size_ counts each id once.
    if (contains(id)) {
        move(id, p);
        return;
    }
    if (id >= cell_of_.size()) {
        // The arrays at least double; for example, size 10 and id 12 grow to 20.
        const std::size_t size = std::max<std::size_t>(id + 1u, cell_of_.size() * 2u);
        next_.resize(size, kNone);
        prev_.resize(size, kNone);
        cell_of_.resize(size, kNone);
    }
    link(id, cell_for(p));
    ++size_;
}

void rts_spatial_grid_c::move(uint32_t id, const CVector3& p)
{
    if (!contains(id)) {
        insert(id, p);
        return;
    }
    const uint32_t cell = cell_for(p);
    // When the cell is unchanged the lists are left alone, so small moves cost no relinking.
    if (cell == cell_of_[id])
        return;
    unlink(id);
    link(id, cell);
}

void rts_spatial_grid_c::erase(uint32_t id)
{
    if (!contains(id))
        return;
    unlink(id);
    --size_;
}
