/*
 * Keeps a flat rectangle as four corners at one depth and runs the shared corner helpers and the
 * view-volume test on them, in the same set, transform, classify order as box_c.
 */
#include "engine/render/Rectangle.h"

#include <cfloat>

#include "engine/render/Corners.h"

rectangle_c::rectangle_c() { set_empty(); }

void rectangle_c::set_empty()
{
    set(FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (CVector3& t : transformed)
        t = CVector3();
    clip_code = 0;
}

void rectangle_c::set(const CVector3& minimum, float max_x, float max_y)
{
    set(minimum.x, minimum.y, minimum.z, max_x, max_y);
}

void rectangle_c::set(float min_x, float min_y, float z, float max_x, float max_y)
{
    corners[0] = CVector3(min_x, min_y, z);
    corners[1] = CVector3(max_x, min_y, z);
    corners[2] = CVector3(min_x, max_y, z);
    corners[3] = CVector3(max_x, max_y, z);
}

// Only x and y decide emptiness; a NaN bound reads as empty.
bool rectangle_c::is_empty() const { return !(corners[0].x <= corners[3].x && corners[0].y <= corners[3].y); }

void rectangle_c::transform(const CMatrix34& matrix)
{
    transform_corners(transformed, corners, matrix);
    clip_code = 0;
}

CVector3 rectangle_c::get_min_corner() const { return min_corner(transformed); }

CVector3 rectangle_c::get_max_corner() const { return max_corner(transformed); }

void rectangle_c::get_depth_range(float& nearest, float& farthest) const
{
    depth_range(transformed, nearest, farthest);
}

uint32_t rectangle_c::classify(uint32_t known_inside, float near_depth, float far_depth)
{
    // Four corners, so a plane counts as fully inside only when all four are.
    clip_code = clip_classify(transformed, 4, known_inside, near_depth, far_depth);
    return clip_code;
}
