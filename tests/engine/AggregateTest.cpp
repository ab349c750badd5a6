// Aggregates: insertion order, links and their resolution, removal, lookups, dissolve and visibility,
// ray tests, cloning, bounds.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/filesystem/MemoryFileProvider.h"
#include "engine/render/Bounds.h"
#include "engine/scene/Aggregate.h"
#include "tests/engine/SceneTestObjects.h"
#include "tests/support/TestSupport.h"

using brktest::test_object_c;

namespace {

std::vector<std::string> object_names(const aggregate_c& a)
{
    std::vector<std::string> names;
    for (const geom_object_c* o = a.objects().head(); o; o = o->next)
        names.push_back(o->get_name());
    return names;
}

// A new test object inserted into `a`; the aggregate owns it.
test_object_c* add_object(aggregate_c& a, const char* name, brktest::call_log_c* log = nullptr)
{
    auto* o = new test_object_c(name, log);
    a.insert_object(o);
    return o;
}

int position_of(const aggregate_c& a, const entity_c* e) { return a.entities().find(e); }

// A camera straight back on the -z axis looking at the origin, with a square view.
struct view_c {
    camera_c camera{"cam"};
    view_c()
    {
        camera.position = CVector3(0, 0, -10);
        camera.zoom = 1.0f;
        camera.update_transform(nullptr);
        camera.projection_scale_x = camera.projection_scale_y = 1.0f;
        camera.get_view_matrix();
    }
};

} // namespace

TEST(Aggregate, NewAggregateFlagsAndEmptyBox)
{
    aggregate_c a("group");
    EXPECT_EQ(a.flags, 0x1Fu);
    bounds_c b;
    EXPECT_FALSE(a.add_bounds(&b, false));
    EXPECT_FLOAT_EQ(a.intersect_ray(std::vector<float>{0, 0, -5, 0, 0, 1}.data(), false), FLT_MAX);
}

TEST(Aggregate, InsertKeepsDrawLastChildrenAtTheEnd)
{
    aggregate_c a("g");
    auto* f1 = new test_object_c("flare1", nullptr);
    auto* f2 = new test_object_c("flare2", nullptr);
    f1->last = f2->last = true;
    a.insert_object(f1); // no child answering false: at the head
    a.insert_object(f2);
    a.insert_object(new test_object_c("mesh", nullptr));
    a.insert_object(new test_object_c("mesh2", nullptr));
    EXPECT_EQ(object_names(a), (std::vector<std::string>{"mesh", "mesh2", "flare2", "flare1"}));
    a.insert_object(nullptr);
    EXPECT_EQ(a.objects().count(), 4);
}

TEST(Aggregate, LinksPutParentsAndTargetsFirst)
{
    aggregate_c a("g");
    auto* child = add_object(a, "child");
    auto* parent = add_object(a, "parent");
    auto* aim = add_object(a, "aim");
    auto* cam = new camera_c("cam");
    a.add_camera(cam);
    auto* light = new light_c("light");
    a.add_light(light);

    a.set_object_parent(child, parent);
    a.set_object_target(parent, aim);
    a.set_object_target(light, cam);
    a.update_tables();
    ASSERT_EQ(a.entities().count(), 5u);
    EXPECT_LT(position_of(a, parent), position_of(a, child));
    EXPECT_LT(position_of(a, aim), position_of(a, parent));
    EXPECT_LT(position_of(a, cam), position_of(a, light));
    EXPECT_EQ(child->get_parent(), parent);

    // Setting the same link again changes nothing.
    a.update_tables();
    const uint32_t before = a.flags;
    a.set_object_parent(child, parent);
    EXPECT_EQ(a.flags, before);
}

TEST(Aggregate, SelfLinksStrangersAndCyclesAreCleared)
{
    aggregate_c a("g");
    auto* x = add_object(a, "x");
    auto* y = add_object(a, "y");
    auto* z = add_object(a, "z");
    entity_c stranger;

    a.set_object_parent(x, x);         // itself
    a.set_object_target(y, &stranger); // not a member
    a.update_tables();
    EXPECT_EQ(x->get_parent(), nullptr);
    EXPECT_EQ(y->get_target(), nullptr);

    // A cycle through parents and targets: x under y, y under z, z aims at x.
    a.set_object_parent(x, y);
    a.set_object_parent(y, z);
    a.set_object_target(z, x);
    a.update_tables();
    const int cleared = (x->get_parent() == nullptr) + (y->get_parent() == nullptr) + (z->get_target() == nullptr);
    EXPECT_EQ(cleared, 1);
    // Every remaining link points backwards.
    for (uint32_t i = 0; i < a.entities().count(); ++i) {
        entity_c* e = a.entities()[i];
        if (e->get_parent()) {
            EXPECT_LT(position_of(a, e->get_parent()), static_cast<int>(i));
        }
        if (e->get_target()) {
            EXPECT_LT(position_of(a, e->get_target()), static_cast<int>(i));
        }
    }

    // Two members under each other.
    auto* p = add_object(a, "p");
    auto* q = add_object(a, "q");
    a.set_object_parent(p, q);
    a.set_object_parent(q, p);
    a.update_tables();
    EXPECT_TRUE(p->get_parent() == nullptr || q->get_parent() == nullptr);
}

TEST(Aggregate, RemovingClearsLinksToTheMember)
{
    aggregate_c a("g");
    auto* target = add_object(a, "target");
    auto* shooter = add_object(a, "shooter");
    auto* rider = add_object(a, "rider");
    auto* cam = new camera_c("cam");
    a.add_camera(cam);
    a.set_object_target(shooter, target);
    a.set_object_parent(rider, target);
    a.set_object_target(cam, target);
    a.remove_object(target);
    EXPECT_EQ(shooter->get_target(), nullptr);
    EXPECT_EQ(rider->get_parent(), nullptr);
    EXPECT_EQ(cam->get_target(), nullptr);
    EXPECT_EQ(a.objects().count(), 2);

    std::unique_ptr<geom_object_c> kept(a.unlink_object(rider));
    EXPECT_EQ(kept.get(), rider);
    EXPECT_EQ(rider->next, nullptr);
    EXPECT_EQ(a.objects().count(), 1);

    a.set_object_parent(shooter, cam);
    a.remove_camera(cam);
    EXPECT_EQ(shooter->get_parent(), nullptr);
    EXPECT_EQ(a.cameras().count(), 0);
}

// A member leaves the aggregate only through its own removal, whatever way its links came: set while it
// was a member, kept from before it was inserted again, set while it was outside, or copied by a clone;
// and another aggregate's member is not removed.
TEST(Aggregate, RemovingClearsLinksHoweverTheyCame)
{
    aggregate_c a("g");
    auto* target = add_object(a, "target");
    auto* kept = add_object(a, "kept");
    a.set_object_parent(kept, target);
    // Out and in again: the link it kept counts again.
    a.insert_object(a.unlink_object(kept));
    ASSERT_EQ(kept->get_parent(), target);
    // A link set while outside, then inserted.
    auto* outside = new test_object_c("outside", nullptr);
    a.set_object_target(outside, target);
    a.insert_object(outside);
    // A clone of a member, copying its link, inserted beside it.
    auto* copied = static_cast<geom_object_c*>(kept->clone());
    a.insert_object(copied);
    ASSERT_EQ(copied->get_parent(), target);
    // Another aggregate's removal of a member of this one changes nothing.
    aggregate_c other("other");
    other.remove_object(target);
    EXPECT_EQ(target->get_owner(), &a);
    EXPECT_EQ(a.objects().count(), 4);

    a.remove_object(target);
    EXPECT_EQ(kept->get_parent(), nullptr);
    EXPECT_EQ(outside->get_target(), nullptr);
    EXPECT_EQ(copied->get_parent(), nullptr);
    EXPECT_EQ(a.objects().count(), 3);
    std::unique_ptr<geom_object_c> out(a.unlink_object(kept));
    EXPECT_EQ(out->get_owner(), nullptr);
}

// The entity table kept member by member: after any run of insertions, removals and new links, each
// between two uses of the table, it holds every member once and each link leads to a member before the
// linking one (the order the updates of time and transform need).
TEST(Aggregate, TheEntityTableStaysWholeAndOrderedThroughChanges)
{
    aggregate_c a("g");
    a.add_camera(new camera_c("cam"));
    std::vector<geom_object_c*> members;
    std::uint32_t word = 12345;
    auto next = [&word](std::uint32_t n) {
        word = word * 1103515245u + 12345u;
        return (word >> 8) % n;
    };
    auto any_member = [&]() -> geom_object_c* { return members.empty() ? nullptr : members[next(members.size())]; };
    for (int step = 0; step < 600; ++step) {
        const std::uint32_t op = next(6);
        if (op <= 1 || members.size() < 3) {
            members.push_back(add_object(a, ("o" + std::to_string(step)).c_str()));
        } else if (op == 2) {
            const std::size_t i = next(members.size());
            a.remove_object(members[i]);
            members.erase(members.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (op == 3) {
            a.set_object_parent(any_member(), any_member()); // now and then a cycle or a self link
        } else if (op == 4) {
            a.set_object_target(any_member(), next(4) == 0 ? nullptr : any_member());
        } else {
            // Out and in again, keeping its links.
            geom_object_c* m = any_member();
            a.insert_object(a.unlink_object(m));
        }
        if (next(3) != 0)
            continue;
        a.update_tables();
        ASSERT_EQ(a.entities().count(), members.size() + 1) << "step " << step;
        for (const geom_object_c* m : members) {
            const int at = position_of(a, m);
            ASSERT_GE(at, 0) << "step " << step;
            for (const entity_c* link : {m->get_parent(), m->get_target()})
                if (link != nullptr) {
                    ASSERT_GE(position_of(a, link), 0) << "step " << step << ": " << m->get_name();
                    ASSERT_LT(position_of(a, link), at) << "step " << step << ": " << m->get_name();
                }
        }
    }
}

TEST(Aggregate, LookupsIgnoreCaseAndMissesAreFatal)
{
    aggregate_c a("g");
    auto* o = add_object(a, "Tank");
    auto* l = new light_c("Sun");
    a.add_light(l);
    auto* c = new camera_c("Eye");
    a.add_camera(c);
    EXPECT_EQ(a.find_object("TANK"), o);
    EXPECT_EQ(a.find_light("sun"), l);
    EXPECT_EQ(a.find_camera("eYe"), c);
    EXPECT_EQ(a.find_entity("sun"), static_cast<entity_c*>(l));
    EXPECT_EQ(a.camera_at(0), c);

    struct row {
        std::function<void()> call;
        const char* message;
        const char* location;
    } rows[] = {
        {[&] { a.find_object("nope"); }, "Could not find object!", "nope"},
        {[&] { a.find_light("nope"); }, "Could not find light!", "nope"},
        {[&] { a.find_camera("nope"); }, "Could not find camera!", "nope"},
        {[&] { a.find_entity("nope"); }, "Could not find entity!", "nope"},
        {[&] { a.object_at(3); }, "Could not find object!", ""},
    };
    for (const row& r : rows) {
        auto fatal = brktest::CatchFatal(r.call);
        ASSERT_TRUE(fatal.has_value()) << r.message;
        EXPECT_STREQ(fatal->module(), "Q5K");
        EXPECT_STREQ(fatal->message(), r.message);
        EXPECT_STREQ(fatal->location(), r.location);
    }
}

TEST(Aggregate, DissolveVisibilityAndClipCodes)
{
    brktest::call_log_c log;
    view_c v;
    aggregate_c a("g");
    auto* o = add_object(a, "o", &log);
    object_table_c table;

    a.dissolve = 0.5f;
    EXPECT_TRUE(a.prepare_frame(table, nullptr, &v.camera, 0.5f, 0));
    EXPECT_FLOAT_EQ(a.effective_dissolve, 0.75f);
    EXPECT_FLOAT_EQ(o->effective_dissolve, 0.75f); // handed down
    EXPECT_EQ(o->last_code, 127u);                 // wholly inside
    EXPECT_EQ(a.visible().count(), 1u);
    EXPECT_EQ(table.count(), 1u);

    // Gone at a dissolve of 1.
    table.clear();
    EXPECT_FALSE(a.prepare_frame(table, nullptr, &v.camera, 1.0f, 0));
    // Hidden by bit 0: its children are hidden too.
    a.set_flags(false, true);
    EXPECT_FALSE(a.prepare_frame(table, nullptr, &v.camera, 0.0f, 0));
    EXPECT_EQ(table.count(), 0u);

    // Outside the view: rejected.
    a.set_flags(true, true);
    a.position = CVector3(100, 0, 0);
    a.update_transform(nullptr);
    EXPECT_FALSE(a.prepare_frame(table, nullptr, &v.camera, 0.0f, 0));
    // Straddling the left plane: the children learn the planes it is inside of.
    a.position = CVector3(-10, 0, 0);
    a.update_transform(nullptr);
    EXPECT_TRUE(a.prepare_frame(table, nullptr, &v.camera, 0.0f, 0));
    EXPECT_EQ(o->last_code, 64u + 1 + 4 + 8 + 16 + 32);
}

TEST(Aggregate, RaysAndPicking)
{
    view_c v;
    aggregate_c a("g");
    auto* near_one = new test_object_c("near", nullptr);
    auto* far_one = new test_object_c("far", nullptr);
    near_one->hit = 3.0f;
    far_one->hit = 7.0f;
    a.insert_object(far_one);
    a.insert_object(near_one);
    object_table_c table;
    ASSERT_TRUE(a.prepare_frame(table, nullptr, &v.camera, 0.0f, 0));

    const float ray[6] = {0, 0, -10, 0, 0, 1};
    EXPECT_FLOAT_EQ(a.intersect_ray(ray, false), 3.0f);
    float d = 0;
    EXPECT_EQ(a.pick(d, ray, false), near_one);
    EXPECT_FLOAT_EQ(d, 3.0f);
    EXPECT_EQ(a.pick(CVector3(0, 0, -10), CVector3(0, 0, 1)), near_one);

    // A ray that misses the box hits nothing.
    const float miss[6] = {5, 5, -10, 0, 0, 1};
    EXPECT_FLOAT_EQ(a.intersect_ray(miss, false), FLT_MAX);
    // Not seen by rays.
    a.set_flags(true, false);
    EXPECT_FLOAT_EQ(a.intersect_ray(ray, false), FLT_MAX);

    aggregate_c empty("e");
    EXPECT_EQ(empty.pick(d, ray, false), nullptr);
    EXPECT_FLOAT_EQ(d, FLT_MAX);
}

TEST(Aggregate, BoundsAreTheUnionOfTheChildren)
{
    aggregate_c a("g");
    auto* left = new test_object_c("l", nullptr);
    left->position = CVector3(-2, 0, 0);
    auto* right = new test_object_c("r", nullptr);
    right->position = CVector3(3, 1, 0);
    auto* flat = new test_object_c("n", nullptr);
    flat->extent = false;
    a.insert_object(left);
    a.insert_object(right);
    a.insert_object(flat);
    bounds_c b;
    ASSERT_TRUE(a.add_bounds(&b, true));
    EXPECT_FLOAT_EQ(b.minimum.x, -2.5f);
    EXPECT_FLOAT_EQ(b.maximum.x, 3.5f);
    EXPECT_FLOAT_EQ(b.maximum.y, 1.5f);
    EXPECT_EQ(b.get_child_count(), 2); // the child without bounds is skipped
    EXPECT_TRUE(a.add_bounds(nullptr, false));

    bounds_c w;
    ASSERT_TRUE(a.add_world_bounds(&w, CMatrix34::Translation(CVector3(10, 0, 0)), false));
    EXPECT_FLOAT_EQ(w.minimum.x, 7.5f);
}

TEST(Aggregate, CloneRepointsLinksToTheCopies)
{
    aggregate_c a("g");
    auto* o = add_object(a, "o");
    auto* p = add_object(a, "p");
    auto* cam = new camera_c("cam");
    a.add_camera(cam);
    auto* light = new light_c("light");
    a.add_light(light);
    a.set_object_target(o, cam);
    a.set_object_parent(p, o);
    a.set_object_target(light, p);

    std::unique_ptr<geom_object_c> copy_object(a.clone());
    auto* copy = dynamic_cast<aggregate_c*>(copy_object.get());
    ASSERT_NE(copy, nullptr);
    geom_object_c* co = copy->find_object("o");
    geom_object_c* cp = copy->find_object("p");
    EXPECT_NE(co, o);
    EXPECT_EQ(co->get_target(), static_cast<entity_c*>(copy->find_camera("cam")));
    EXPECT_EQ(cp->get_parent(), static_cast<entity_c*>(co));
    EXPECT_EQ(copy->find_light("light")->get_target(), static_cast<entity_c*>(cp));
    EXPECT_EQ(copy->entities().count(), 4u);
}

TEST(Aggregate, CountsAndDescription)
{
    aggregate_c a("g");
    add_object(a, "a");
    add_object(a, "b");
    a.add_light(new light_c("l"));
    EXPECT_EQ(a.get_primitive_count(0), 24);
    std::ostringstream os;
    a.describe(os);
    const std::string s = os.str();
    EXPECT_NE(s.find("Cameras: 0\nLights: 1\nObjects: 2\nFaces: 24 (0+0+24+0)\n"), std::string::npos) << s;
    EXPECT_NE(s.find("\nLIGHT \"l\""), std::string::npos);
    EXPECT_GT(a.get_memory_size(), sizeof(aggregate_c));
}

TEST(GeomObject, NullObjectAndBaseOperations)
{
    null_object_c n("nothing");
    float a = -1, b = -1;
    n.get_depth_range(a, b);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
    EXPECT_FLOAT_EQ(n.intersect_ray(std::vector<float>{0, 0, 0, 0, 0, 1}.data(), true), FLT_MAX);
    EXPECT_FALSE(n.is_opaque() || n.is_transparent());
    EXPECT_EQ(n.flags, 0u);
    EXPECT_EQ(n.set_flags(true, false), 1u);
    EXPECT_EQ(n.set_flags(false, true), 2u);
    n.dissolve = 0.5f;
    n.update_dissolve(0.5f);
    EXPECT_FLOAT_EQ(n.effective_dissolve, 0.75f);
    std::unique_ptr<geom_object_c> copy(n.clone());
    EXPECT_STREQ(copy->get_name(), "nothing");
    std::ostringstream os;
    n.describe(os);
    EXPECT_EQ(os.str().rfind("NULL OBJECT \"nothing\" (0 KB)\nTime Offset: 0 s\n", 0), 0u) << os.str();
}

TEST(GeomObject, LoadingAndAnimationControl)
{
    brktest::RecordingRenderer r;
    CMemoryFileProvider files;
    files.Add("shapes\\cursor.scene", "SCENE\nAddCamera c\n");
    std::unique_ptr<geom_object_c> shape(
        geom_object_c::load_with_flags("shapes\\cursor.scene", &r, OBJECT_CASTS_SHADOWS | OBJECT_RECEIVES_SHADOWS));
    ASSERT_NE(shape, nullptr);
    EXPECT_STREQ(shape->get_name(), "shapes\\cursor.scene");
    EXPECT_EQ(shape->flags & 0xC0u, 0xC0u);

    files.Add("junk.bin", "\x01\x02\x03");
    EXPECT_FATAL(geom_object_c::load("junk", "junk.bin", &r), "Q5K", "Unknown file format!");

    shape->set_time_range(0.0f, 1.0f, 4.0f, false);
    shape->start_animation(10.0f, true);
    EXPECT_FLOAT_EQ(shape->set_time(12.0f), 3.0f);
    EXPECT_FLOAT_EQ(shape->set_time(14.5f), 2.5f); // looping
    shape->stop_animation();
    EXPECT_FLOAT_EQ(shape->set_time(20.0f), 1.0f); // held at the start
    EXPECT_FALSE(shape->is_animation_playing());
    // Stopped again while held, then started: the whole range plays again, once.
    shape->stop_animation();
    shape->start_animation(30.0f, false);
    EXPECT_TRUE(shape->is_animation_playing());
    EXPECT_FLOAT_EQ(shape->set_time(31.5f), 2.5f);
    EXPECT_FLOAT_EQ(shape->set_time(40.0f), 4.0f); // held at the end
    // A copy of a stopped object plays the range when started.
    shape->stop_animation();
    std::unique_ptr<geom_object_c> copy(shape->clone());
    copy->start_animation(50.0f, false);
    EXPECT_FLOAT_EQ(copy->set_time(52.0f), 3.0f);
}
