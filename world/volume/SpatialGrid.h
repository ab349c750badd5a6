#pragma once
// rts_spatial_grid_c: a uniform grid of square cells over the ground plane (x and z) that answers which
// entries may lie near a point. The world's searches ("which objects lie within distance d of this
// one") ask it for candidates and then apply their own exact test to each, in their own order: the grid
// only narrows, it never decides. An entry is a caller's id (0 .. any, dense ids keep the arrays small)
// with the point it was last placed at.
//
// Correctness rests on two rules: a point outside the laid-out rectangle falls into the nearest edge
// cell (and a query is clamped the same way, so it still meets it), and a point that is not finite goes
// to the stray cell, which every query visits (a not-a-number distance passes many tests that compare
// with `>`). A query whose centre or reach is not finite cannot be bounded: visit() answers false and
// the caller walks everything.
//
// Cells are linked lists through per-id arrays; once the arrays and the cells have grown, inserting,
// moving, erasing and querying allocate nothing. Main thread only.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/math/Vector3.h"

// Whether the world's searches use spatial grids: 0 off (every search walks every object or pair), 1 on,
// 2 on and checked (each search also walks and a different answer is fatal "Spatial index differs!",
// module "RTS"; for tests). The answers, and so the world, are the same in every mode. Read once from
// the environment variable BRANDELKORUM_SPATIAL_INDEX (default 1); tests and benchmarks set it.
enum rts_spatial_index_mode_t { kSpatialIndexOff = 0, kSpatialIndexOn = 1, kSpatialIndexChecked = 2 };
rts_spatial_index_mode_t rts_spatial_index_mode();
void rts_set_spatial_index_mode(rts_spatial_index_mode_t mode);
// Reports the fatal error of a checked search that found a difference.
[[noreturn]] void rts_spatial_index_differs(const char* search);

// The rectangle on the ground plane that a set of finite points covers (empty until one is added).
struct rts_ground_rect_t {
    float x0 = 3.402823466e+38f;
    float z0 = 3.402823466e+38f;
    float x1 = -3.402823466e+38f;
    float z1 = -3.402823466e+38f;
    // Points that are not finite are left out.
    void add(const CVector3& p);
    bool empty() const { return !(x0 <= x1); }
};

// rts_rank_marks_c: a set of ranks (0 .. capacity - 1) marked one by one and handed back in ascending or
// descending order, which empties it. The ordered searches mark their candidates' places in the object
// list and read them back in that order rather than sort them: a mark costs two bit operations and the
// read-back a word per 64 marked ranks that lie close together, plus a word per 4,096 ranks between the
// lowest and the highest mark. Once resized, marking and draining allocate nothing.
class rts_rank_marks_c {
public:
    // Empties the set and makes room for ranks 0 .. capacity - 1.
    void resize(std::size_t capacity);
    std::size_t capacity() const { return words_.size() * 64u; }
    bool empty() const { return low_ > high_; }
    // A rank below capacity().
    void mark(std::size_t rank)
    {
        const std::size_t word = rank >> 6;
        const std::size_t group = word >> 6;
        words_[word] |= uint64_t{1} << (rank & 63u);
        groups_[group] |= uint64_t{1} << (word & 63u);
        low_ = std::min(low_, group);
        high_ = std::max(high_, group);
    }
    // Calls f(rank) for every marked rank, each once, ascending (or descending), and empties the set.
    template <class F> void drain(bool descending, F&& f)
    {
        if (empty())
            return;
        const std::size_t low = low_;
        const std::size_t high = high_;
        low_ = kNoGroup;
        high_ = 0;
        for (std::size_t i = 0; i <= high - low; ++i) {
            const std::size_t group = descending ? high - i : low + i;
            for (uint64_t words = groups_[group]; words != 0;) {
                const std::size_t word = (group << 6) + take_bit(words, descending);
                for (uint64_t bits = words_[word]; bits != 0;)
                    f((word << 6) + take_bit(bits, descending));
                words_[word] = 0;
            }
            groups_[group] = 0;
        }
    }

private:
    static constexpr std::size_t kNoGroup = ~std::size_t{0};
    // The lowest (or highest) set bit of a non-zero `bits`, cleared there.
    static unsigned take_bit(uint64_t& bits, bool highest)
    {
        const unsigned b =
            highest ? 63u - static_cast<unsigned>(__builtin_clzll(bits)) : static_cast<unsigned>(__builtin_ctzll(bits));
        bits &= ~(uint64_t{1} << b);
        return b;
    }
    std::vector<uint64_t> words_;  // a bit per rank
    std::vector<uint64_t> groups_; // a bit per word that holds a mark
    std::size_t low_ = kNoGroup;   // the lowest and highest group that holds a mark
    std::size_t high_ = 0;
};

class rts_spatial_grid_c {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // The most cells a layout makes: a larger rectangle gets larger cells.
    static constexpr std::size_t kMaxCells = 256u * 256u;

    // Lays the cells (`cell` world units a side, at least 1) over [x0, x1] x [z0, z1] and empties them;
    // every entry is dropped.
    void layout(float x0, float z0, float x1, float z1, float cell);
    // Lays the grid over `rect` widened by a quarter of its size and `cell` on every side (a unit square
    // round the origin when it is empty).
    void layout_over(const rts_ground_rect_t& rect, float cell);
    bool is_laid_out() const { return columns_ > 0; }
    // Whether a finite point lies inside the laid-out rectangle.
    bool covers(const CVector3& p) const;

    // An id not yet in the grid (one already in is moved).
    void insert(uint32_t id, const CVector3& p);
    // Re-bins an id when its cell changes; an id not in the grid is inserted.
    void move(uint32_t id, const CVector3& p);
    // Nothing for an id not in the grid.
    void erase(uint32_t id);
    bool contains(uint32_t id) const { return id < cell_of_.size() && cell_of_[id] != kNone; }
    std::size_t size() const { return size_; }

    // Calls f(id) for every entry of the cells that meet the disc of radius `reach` round `centre` (x and
    // z; give or take a hundredth of a cell) and of the stray cell, cell by cell in no particular order.
    // False (nothing visited) when the centre or the reach is not finite, or no layout exists.
    template <class F> bool visit(const CVector3& centre, float reach, F&& f) const
    {
        int cx0, cz0, cx1, cz1;
        if (!query_cells(centre, reach, cx0, cz0, cx1, cz1))
            return false;
        for (int cz = cz0; cz <= cz1; ++cz) {
            int from = cx0;
            int to = cx1;
            if (!disc_columns(centre, std::max(reach, 0.0f), cz, from, to))
                continue;
            for (int cx = from; cx <= to; ++cx)
                for (uint32_t id = heads_[static_cast<std::size_t>(cz) * columns_ + cx]; id != kNone; id = next_[id])
                    f(id);
        }
        for (uint32_t id = heads_[stray_cell()]; id != kNone; id = next_[id])
            f(id);
        return true;
    }
    // The number of cells visit() would walk (without the stray cell); 0 when it would answer false.
    std::size_t count_query_cells(const CVector3& centre, float reach) const;

    // How a walk along a segment ended.
    enum class walk_t { unbounded, finished, stopped };
    // Calls f(id) for every entry of the cells that meet the band of half width `pad` round the segment
    // from `a` to `b` (x and z), row by row and cell by cell from a's end towards b's, and then for the
    // stray cell's, until f answers true (stopped). Every entry placed within `pad` of the segment is
    // visited unless the walk stops. Unbounded (nothing visited) when a point or the pad is not finite,
    // or no layout exists.
    template <class F> walk_t visit_segment(const CVector3& a, const CVector3& b, float pad, F&& f) const
    {
        if (columns_ == 0 || !std::isfinite(a.x) || !std::isfinite(a.z) || !std::isfinite(b.x) || !std::isfinite(b.z) ||
            !std::isfinite(pad))
            return walk_t::unbounded;
        const float p = std::max(pad, 0.0f);
        const bool up = b.z >= a.z;
        const int first_row = row_for(up ? a.z - p : a.z + p);
        const int last_row = row_for(up ? b.z + p : b.z - p);
        const int row_step = up ? 1 : -1;
        for (int cz = first_row;; cz += row_step) {
            int cx0, cx1;
            segment_columns(a, b, p, cz, cx0, cx1);
            const int column_step = cx0 <= cx1 ? 1 : -1;
            for (int cx = cx0;; cx += column_step) {
                for (uint32_t id = heads_[static_cast<std::size_t>(cz) * columns_ + cx]; id != kNone; id = next_[id])
                    if (f(id))
                        return walk_t::stopped;
                if (cx == cx1)
                    break;
            }
            if (cz == last_row)
                break;
        }
        for (uint32_t id = heads_[stray_cell()]; id != kNone; id = next_[id])
            if (f(id))
                return walk_t::stopped;
        return walk_t::finished;
    }

private:
    std::size_t stray_cell() const { return heads_.size() - 1; }
    uint32_t cell_for(const CVector3& p) const;
    int column_for(float x) const;
    int row_for(float z) const;
    bool query_cells(const CVector3& centre, float reach, int& cx0, int& cz0, int& cx1, int& cz1) const;
    // Narrows [from, to] to the columns of row `cz` that meet the disc (finite); false when the row misses
    // it.
    bool disc_columns(const CVector3& centre, float reach, int cz, int& from, int& to) const;
    // The columns of row `cz` that meet the band of half width `pad` round the segment (finite), from
    // the one nearer `a` (cx0) to the one nearer `b` (cx1).
    void segment_columns(const CVector3& a, const CVector3& b, float pad, int cz, int& cx0, int& cx1) const;
    void link(uint32_t id, uint32_t cell);
    void unlink(uint32_t id);

    float x0_ = 0.0f;
    float z0_ = 0.0f;
    float x1_ = 0.0f;
    float z1_ = 0.0f;
    float inverse_cell_ = 1.0f;
    int columns_ = 0;
    int rows_ = 0;
    std::size_t size_ = 0;
    std::vector<uint32_t> heads_;   // per cell, the stray cell last
    std::vector<uint32_t> next_;    // per id
    std::vector<uint32_t> prev_;    // per id
    std::vector<uint32_t> cell_of_; // per id; kNone: not in the grid
};
