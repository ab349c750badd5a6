// Entities: time ranges, transforms with parents and pivots, envelopes bound to fields, the uniform
// scale and the entity lines of the descriptions (the angle helpers: tests/base/AnglesTest.cpp).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <sstream>

#include "engine/objects/GeomObject.h"
#include "engine/scene/Entity.h"

namespace {

constexpr float kEntityPi = 3.14159265358979f;

void expect_entity_vec(const CVector3& v, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

} // namespace

TEST(Entity, TimeRanges)
{
    struct row {
        float offset, start, end;
        bool looping;
        float t, expected;
    } rows[] = {
        {0, 0, 10, true, 25, 5},      {0, 0, 10, false, 25, 10},
        {0, 0, 10, true, -3, 0},      {0, 0, 10, true, 10, 10}, // the end itself is inside
        {0, 2, 2, true, 50, 2},                                 // end = start: always the start
        {0, 5, 1, true, 50, 5},                                 // end before start: the start
        {3, 0, FLT_MAX, true, 10, 7},                           // open-ended: t - offset
        {2, 4, 10, true, 3, 5},                                 // local = t - offset + start
    };
    for (const row& r : rows) {
        entity_c e;
        e.set_time_range(r.offset, r.start, r.end, r.looping);
        EXPECT_FLOAT_EQ(e.set_time(r.t), r.expected) << "t " << r.t;
        EXPECT_FLOAT_EQ(e.get_local_time(), r.expected);
    }
    entity_c fresh;
    EXPECT_FLOAT_EQ(fresh.set_time(123.5f), 123.5f);
}

TEST(Entity, EnvelopesDriveFieldsAtLocalTimeAndFollowCopies)
{
    entity_c e;
    auto* env = new envelope_c(3, 2);
    for (float t : {0.0f, 10.0f}) {
        envelope_c::key_c* k = env->add_key();
        k->time = t;
        k->shape = envelope_c::SHAPE_LINEAR;
        k->values[0] = t;
        k->values[1] = 2 * t;
        k->values[2] = 3 * t;
    }
    e.add_envelope(env, &e.position.x);
    e.set_time_range(1.0f, 0.0f, 10.0f, true);
    e.set_time(6.0f); // local 5
    expect_entity_vec(e.position, 5, 10, 15);

    entity_c copy(e);
    ASSERT_EQ(copy.envelopes().count(), 1);
    EXPECT_EQ(copy.envelopes().head()->target(), &copy.position.x);
    copy.set_time(3.0f);
    expect_entity_vec(copy.position, 2, 4, 6);
    expect_entity_vec(e.position, 5, 10, 15); // the original is untouched
}

// An object's own animated field (its dissolve, as a scene file fades a part in and out) is driven in a
// copy by the copy's envelope: the copy fades, and the original is left as it was.
TEST(Entity, AnObjectsDissolveEnvelopeDrivesTheCopysOwnDissolve)
{
    null_object_c original("Part");
    auto* env = new envelope_c(1, 2);
    for (float t : {0.0f, 10.0f}) {
        envelope_c::key_c* k = env->add_key();
        k->time = t;
        k->shape = envelope_c::SHAPE_LINEAR;
        k->values[0] = 1.0f - t / 10.0f;
    }
    original.add_envelope(env, &original.dissolve);
    original.dissolve = 0.25f;
    std::unique_ptr<geom_object_c> copy(original.clone());
    ASSERT_EQ(copy->envelopes().count(), 1);
    EXPECT_EQ(copy->envelopes().head()->target(), &copy->dissolve);
    copy->set_time(4.0f);
    EXPECT_FLOAT_EQ(copy->dissolve, 0.6f);
    EXPECT_FLOAT_EQ(original.dissolve, 0.25f);
}

TEST(Entity, TransformScaleRotationPositionAndParent)
{
    entity_c parent;
    parent.position = CVector3(10, 0, 0);
    parent.rotation = CVector3(kEntityPi / 2, 0, 0); // heading 90 degrees: +z turns to +x
    parent.update_transform(nullptr);

    entity_c child;
    child.position = CVector3(0, 0, 5);
    child.scale = CVector3(2, 2, 2);
    child.update_transform(&parent);
    // The child's origin: (0, 0, 5) through the parent's heading is (5, 0, 0), plus (10, 0, 0).
    expect_entity_vec(child.world_position, 15, 0, 0);
    // A point one unit along the child's z: scaled to 2, then as above.
    expect_entity_vec(child.world_matrix.TransformPoint(CVector3(0, 0, 1)), 17, 0, 0);

    // The own parent wins over the argument.
    entity_c other;
    child.set_parent_id(&other);
    child.update_transform(&parent);
    expect_entity_vec(child.world_position, 0, 0, 5);
}

TEST(Entity, PivotMovesGeometryButNotTheOrigin)
{
    entity_c e;
    e.set_pivot_position(CVector3(1, 0, 0));
    EXPECT_TRUE(e.has_pivot_position);
    e.position = CVector3(0, 0, 3);
    e.update_transform(nullptr);
    expect_entity_vec(e.world_position, 0, 0, 3);
    expect_entity_vec(e.world_matrix.TransformPoint(CVector3(1, 0, 0)), 0, 0, 3);
    e.set_pivot_position(CVector3(0, 0, 0));
    EXPECT_FALSE(e.has_pivot_position);
    e.set_rotation_pivot(CVector3(0, 0.1f, 0));
    EXPECT_TRUE(e.has_pivot_rotation);
}

TEST(Entity, UniformScale)
{
    CVector3 s;
    vector3_set(s, 2.5f);
    expect_entity_vec(s, 2.5f, 2.5f, 2.5f);
}

TEST(Entity, DescribeLines)
{
    entity_c e;
    std::ostringstream plain;
    e.describe_entity(plain);
    EXPECT_EQ(plain.str(), "Time Offset: 0 s\nStart Time: 0 s\nEnd Time: INF s\nLooping\n"
                           "Position: 0, 0, 0\nRotation: 0\xB0, 0\xB0, 0\xB0\n");

    e.looping = false;
    e.end_time = 4.0f;
    e.position = CVector3(1, 2, 3);
    e.rotation = CVector3(kEntityPi / 2, 0, -kEntityPi);
    e.scale = CVector3(1, 2, 1);
    e.set_pivot_position(CVector3(0.5f, 0, 0));
    e.add_envelope(new envelope_c(1, 0), &e.scale.y);
    std::ostringstream full;
    e.describe_entity(full);
    EXPECT_EQ(full.str(), "Envelopes: 1\nTime Offset: 0 s\nStart Time: 0 s\nEnd Time: 4 s\n"
                          "Position: 1, 2, 3\nRotation: 90\xB0, 0\xB0, -180\xB0\nScale: 1 2 1\n"
                          "Pivot Position: 0.5, 0, 0\n");
}

TEST(Entity, TransformMatchesTheProductOfItsSteps)
{
    // World = [translate(-pivot)] x scale x rotation x translate(position) x parent's world, for a
    // spread of values, parented or not.
    entity_c parent;
    parent.position = CVector3(3, -2, 7);
    parent.rotation = CVector3(0.3f, -0.2f, 0.9f);
    parent.scale = CVector3(1.5f, 0.5f, 2.0f);
    parent.update_transform(nullptr);
    for (int i = 0; i < 16; ++i) {
        entity_c e;
        const float f = static_cast<float>(i);
        e.position = CVector3(f - 4, 2 * f, -f);
        e.rotation = (i & 1) ? CVector3(0.1f * f, -0.05f * f, 0.2f) : CVector3(0, 0, 0);
        e.scale = CVector3(1 + 0.1f * f, 2, (i & 2) ? 0.5f : 1.0f);
        if (i & 4)
            e.set_pivot_position(CVector3(0.5f, -f, 1));
        entity_c* p = (i & 8) ? &parent : nullptr;
        e.update_transform(p);

        CMatrix34 ref = CMatrix34::Scaling(e.scale);
        if (e.has_pivot_position)
            ref = CMatrix34::Translation(-e.pivot_position) * ref;
        ref *= matrix34_from_angles(e.rotation);
        CMatrix34 t = CMatrix34::Translation(e.position);
        if (p)
            t *= p->world_matrix;
        ref *= t;
        for (int k = 0; k < 12; ++k)
            EXPECT_NEAR(e.world_matrix.e[k], ref.e[k], 1e-4f) << "case " << i << " element " << k;
        const CMatrix3 rot = p ? matrix_from_angles(e.rotation) * p->rotation_matrix : matrix_from_angles(e.rotation);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(e.rotation_matrix.e[k], rot.e[k], 1e-5f) << "case " << i;
        EXPECT_NEAR(e.world_position.x, t.e[9], 1e-4f);
        EXPECT_NEAR(e.world_position.z, t.e[11], 1e-4f);
    }
}
