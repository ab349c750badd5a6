/*
 * Groups cameras, lights and geometric objects into one drawable object that owns all three lists
 * and counts, in links_in_, every parent and target link its members hold. An entity table orders
 * the members so that each comes after its parent and target. Dirty flags let the table, the link
 * resolution and the bounding box be rebuilt only when next used, and small changes patch the
 * table in place. Each frame, prepare_frame culls the aggregate's box and records in visible_
 * which children accepted, and the ray and pick queries then test only those children.
 */
#include "engine/scene/Aggregate.h"

#include <cfloat>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/errors/ErrorLog.h"
#include "engine/render/Bounds.h"
#include "engine/scene/Scene.h"

aggregate_c::aggregate_c(const char* name) : null_object_c(name) { flags = AGGREGATE_DEFAULT_FLAGS; }

aggregate_c::aggregate_c(const aggregate_c& other) : null_object_c(other), box_(other.box_), time_(other.time_)
{
    for (const camera_c* c = other.cameras_.head(); c; c = c->next)
        cameras_.append(new camera_c(*c));
    for (const light_c* l = other.lights_.head(); l; l = l->next)
        lights_.append(new light_c(*l));
    for (const geom_object_c* o = other.objects_.head(); o; o = o->next) {
        // clone can answer null, and such an object is left out of the copy.
        geom_object_c* copy = o->clone();
        if (copy)
            objects_.append(copy);
    }
    // The members join once their links point at the copy's own members.

    // Point every link at the copy's member at the same position of the same list.
    auto repoint = [&](entity_c* copy, const entity_c* original) {
        // copy_of maps a link by its position in the original's lists. The parent is always set,
        // even to null, and the target only when the original has one.
        copy->set_parent_id(copy_of(other, original->get_parent()));
        if (original->get_target())
            copy->set_target(copy_of(other, original->get_target()));
    };
    {
        const geom_object_c* o = other.objects_.head();
        for (geom_object_c* c = objects_.head(); c && o; c = c->next, o = o->next)
            repoint(c, o);
        const light_c* ol = other.lights_.head();
        for (light_c* c = lights_.head(); c && ol; c = c->next, ol = ol->next)
            repoint(c, ol);
        const camera_c* oc = other.cameras_.head();
        for (camera_c* c = cameras_.head(); c && oc; c = c->next, oc = oc->next)
            repoint(c, oc);
    }
    // join sets owner_ to the copy and counts each member's repointed links in links_in_.
    for_each_member([this](entity_c* m) { join(m); });

    // Every dirty flag is raised, so update_tables builds the table and resolves links from
    // scratch, and the box is rebuilt at the next refresh.
    flags |= AGGREGATE_BOX_DIRTY | AGGREGATE_LINKS_DIRTY | AGGREGATE_TABLES_DIRTY;
    update_tables();
}

aggregate_c::~aggregate_c() = default;

entity_c* aggregate_c::copy_of(const aggregate_c& original, const entity_c* link) const
{
    if (link == nullptr)
        return nullptr;
    // The link's kind picks the list to search. index_of on the original gives a position, and the
    // member at that position in this aggregate is taken as its copy.
    if (auto* o = dynamic_cast<const geom_object_c*>(link)) {
        const int i = original.objects_.index_of(o);
        if (i >= 0)
            return object_at(i);
    } else if (auto* l = dynamic_cast<const light_c*>(link)) {
        const int i = original.lights_.index_of(l);
        if (i >= 0)
            return light_at(i);
    } else if (auto* c = dynamic_cast<const camera_c*>(link)) {
        const int i = original.cameras_.index_of(c);
        if (i >= 0)
            return camera_at(i);
    }
    // A link outside the aggregate is kept; the next resolution clears it.
    return const_cast<entity_c*>(link);
}

void aggregate_c::add_camera(camera_c* camera)
{
    if (camera == nullptr)
        return;
    cameras_.append(camera);
    join(camera);
    // Cameras and lights get no table place of their own here: mark_tables_dirty forces a full
    // rebuild at the next use.
    mark_tables_dirty();
}

void aggregate_c::add_light(light_c* light)
{
    if (light == nullptr)
        return;
    lights_.append(light);
    join(light);
    mark_tables_dirty();
}

void aggregate_c::insert_object(geom_object_c* object)
{
    if (object == nullptr)
        return;
    // Walks back from the tail past every draw_last object: for [A, B(last), C(last)] the new
    // object lands after A, giving [A, new, B, C].
    geom_object_c* after = objects_.tail();
    while (after && after->draw_last())
        after = after->prev;
    objects_.insert_after(after, object);
    join(object);
    // Unlike cameras and lights, an object may be appended to a current table without a rebuild,
    // so only the box is marked dirty here.
    add_to_table(object);
    mark_order_dirty();
}

template <class F> void aggregate_c::for_each_member(F&& f) const
{
    for (geom_object_c* o = objects_.head(); o; o = o->next)
        f(static_cast<entity_c*>(o));
    for (light_c* l = lights_.head(); l; l = l->next)
        f(static_cast<entity_c*>(l));
    for (camera_c* c = cameras_.head(); c; c = c->next)
        f(static_cast<entity_c*>(c));
}

void aggregate_c::count_links(const entity_c* m, int delta)
{
    // Parent and target are counted separately: a member whose parent and target are both X adds 2
    // to X's entry.
    for (const entity_c* link : {m->get_parent(), m->get_target()}) {
        if (link == nullptr)
            continue;
        uint32_t& n = links_in_[link];
        // A delta of -1 becomes 0xFFFFFFFF in unsigned arithmetic, which subtracts one modulo
        // 2^32.
        n += static_cast<uint32_t>(delta);
        // Entries are erased at zero, so the presence of a key alone tells clear_links_to and
        // add_to_table that some member links to that entity.
        if (n == 0)
            links_in_.erase(link);
    }
}

void aggregate_c::join(entity_c* m)
{
    m->owner_ = this;
    count_links(m, 1);
}

void aggregate_c::leave(entity_c* m)
{
    // The member's own links are uncounted before owner_ is cleared, undoing exactly what join
    // counted.
    count_links(m, -1);
    m->owner_ = nullptr;
}

void aggregate_c::set_link(entity_c* m, bool parent_link, entity_c* link)
{
    // Only members' links are counted: the old link is uncounted and the new one counted, so
    // links_in_ follows every change made through here.
    const bool member = m->owner_ == this;
    if (member)
        count_links(m, -1);
    if (parent_link)
        m->set_parent_id(link);
    else
        m->set_target(link);
    if (member)
        count_links(m, 1);
}

void aggregate_c::clear_links_to(const entity_c* e)
{
    // Only when some member links to it: the walk would otherwise find nothing (removing the members
    // of a crowded scene one by one stays linear).
    if (links_in_.find(e) == links_in_.end())
        return;
    for_each_member([this, e](entity_c* m) {
        if (m->get_parent() == e)
            set_link(m, true, nullptr);
        if (m->get_target() == e)
            set_link(m, false, nullptr);
    });
}

geom_object_c* aggregate_c::unlink_object(geom_object_c* object)
{
    if (object == nullptr || object->owner_ != this)
        return object;
    // Links to the object are cleared while it is still a member, and only then does leave uncount
    // its own links.
    clear_links_to(object);
    leave(object);
    objects_.unlink(object);
    // The visible table may hold the object's pointer, so it is emptied until the next
    // prepare_children fills it again.
    visible_.clear();
    // When the table is current, the object's place becomes a hole instead of forcing a rebuild.
    drop_from_table(object);
    mark_order_dirty();
    return object;
}

void aggregate_c::remove_object(geom_object_c* object)
{
    if (object == nullptr || object->owner_ != this)
        return;
    // unlink_object answers the pointer it was given, and that pointer is deleted here.
    delete unlink_object(object);
}

void aggregate_c::remove_camera(camera_c* camera)
{
    if (camera == nullptr || camera->owner_ != this)
        return;
    clear_links_to(camera);
    leave(camera);
    cameras_.unlink(camera);
    // The hook runs after the camera is unlinked but while its pointer is still valid.
    camera_removed(camera);
    delete camera;
    mark_tables_dirty();
}

void aggregate_c::remove_light(light_c* light)
{
    if (light == nullptr || light->owner_ != this)
        return;
    clear_links_to(light);
    leave(light);
    lights_.remove(light);
    // A removed light or camera leaves no hole: the whole table is rebuilt at the next use.
    mark_tables_dirty();
}

camera_c* aggregate_c::find_camera(const char* name) const
{
    camera_c* c = cameras_.find(name);
    if (c == nullptr)
        ErrorLog::Fatal("Q5K", name, "Could not find camera!");
    return c;
}

light_c* aggregate_c::find_light(const char* name) const
{
    light_c* l = lights_.find(name);
    if (l == nullptr)
        ErrorLog::Fatal("Q5K", name, "Could not find light!");
    return l;
}

geom_object_c* aggregate_c::find_object(const char* name) const
{
    geom_object_c* o = objects_.find(name);
    if (o == nullptr)
        ErrorLog::Fatal("Q5K", name, "Could not find object!");
    return o;
}

entity_c* aggregate_c::find_entity(const char* name) const
{
    // Objects are searched first, so a light or camera sharing an object's name is not reached.
    if (geom_object_c* o = objects_.find(name))
        return o;
    if (light_c* l = lights_.find(name))
        return l;
    if (camera_c* c = cameras_.find(name))
        return c;
    ErrorLog::Fatal("Q5K", name, "Could not find entity!");
    return nullptr;
}

camera_c* aggregate_c::camera_at(int index) const
{
    camera_c* c = cameras_.at(index);
    if (c == nullptr)
        ErrorLog::Fatal("Q5K", "Could not find camera!");
    return c;
}

light_c* aggregate_c::light_at(int index) const
{
    light_c* l = lights_.at(index);
    if (l == nullptr)
        ErrorLog::Fatal("Q5K", "Could not find light!");
    return l;
}

geom_object_c* aggregate_c::object_at(int index) const
{
    geom_object_c* o = objects_.at(index);
    if (o == nullptr)
        ErrorLog::Fatal("Q5K", "Could not find object!");
    return o;
}

void aggregate_c::set_object_parent(entity_c* entity, entity_c* parent)
{
    // Setting the link it already has does nothing, not even marking the box dirty.
    if (entity == nullptr || entity->get_parent() == parent)
        return;
    set_link(entity, true, parent);
    // When the new link still leads backwards in a current table, only the box is marked dirty.
    // Otherwise resolve_links reorders the table at the next use.
    if (!keeps_table_order(entity))
        mark_links_dirty();
    mark_order_dirty();
}

void aggregate_c::set_object_target(entity_c* entity, entity_c* target)
{
    if (entity == nullptr || entity->get_target() == target)
        return;
    set_link(entity, false, target);
    if (!keeps_table_order(entity))
        mark_links_dirty();
    mark_order_dirty();
}

float aggregate_c::set_time(float t)
{
    // entity_c::set_time answers the time it evaluated, and that value is what the aggregate keeps
    // and answers.
    time_ = entity_c::set_time(t);
    return time_;
}

void aggregate_c::update_tables()
{
    // The order matters. A rebuild resets table_holes_, holes are closed next, and resolve_links
    // runs last because it dereferences every entry and needs a table without nulls.
    if (flags & AGGREGATE_TABLES_DIRTY)
        rebuild_entity_table();
    if (table_holes_ > 0)
        close_table_holes();
    if (flags & AGGREGATE_LINKS_DIRTY)
        resolve_links();
}

void aggregate_c::rebuild_entity_table()
{
    entities_.clear();
    table_holes_ = 0;
    // The rebuilt table lists objects, then lights, then cameras. That is not yet dependency
    // order, which is why mark_tables_dirty pairs this flag with AGGREGATE_LINKS_DIRTY.
    for_each_member([this](entity_c* m) { entities_.add(m); });
    number_table();
    flags &= ~static_cast<uint32_t>(AGGREGATE_TABLES_DIRTY);
}

void aggregate_c::number_table()
{
    for (uint32_t i = 0; i < entities_.count(); ++i)
        entities_[i]->table_index_ = i;
}

void aggregate_c::close_table_holes()
{
    // Compacts in place and keeps the order: [A, null, B, null, C] becomes [A, B, C] with indexes
    // 0, 1 and 2.
    entity_c** table = entities_.data();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < entities_.count(); ++i)
        if (table[i] != nullptr) {
            table[kept] = table[i];
            table[kept]->table_index_ = kept;
            ++kept;
        }
    // The entries past kept are dropped one by one from the end.
    while (entities_.count() > kept)
        entities_.remove_at(entities_.count() - 1);
    table_holes_ = 0;
}

bool aggregate_c::table_is_current() const { return (flags & (AGGREGATE_TABLES_DIRTY | AGGREGATE_LINKS_DIRTY)) == 0; }

bool aggregate_c::at_table_place(const entity_c* e) const
{
    // The range check comes first; an index left over from an earlier table then fails the
    // identity check.
    return e->table_index_ < entities_.count() && entities_[e->table_index_] == e;
}

bool aggregate_c::in_table(const entity_c* e) const { return e->owner_ == this && at_table_place(e); }

bool aggregate_c::keeps_table_order(const entity_c* m) const
{
    // The table stays ordered while every link leads to a member before the linking one.
    if (!table_is_current() || !in_table(m))
        return false;
    // A self-link, a link to a non-member or a link to a later place breaks the order. With [A,
    // B], B linking to A keeps it, but A linking to B does not.
    for (const entity_c* link : {m->get_parent(), m->get_target()})
        if (link != nullptr && (link == m || !in_table(link) || link->table_index_ > m->table_index_))
            return false;
    return true;
}

void aggregate_c::add_to_table(entity_c* m)
{
    // A new member nobody links to, whose own links lead to members already in the table, may stand
    // last; anything else is ordered anew.
    if (table_is_current() && links_in_.find(m) == links_in_.end()) {
        bool earlier = true;
        for (const entity_c* link : {m->get_parent(), m->get_target()})
            earlier = earlier && (link == nullptr || (link != m && in_table(link)));
        if (earlier) {
            // The index is set before add so the member is numbered at the new last place. If add
            // fails, the table is rebuilt instead.
            m->table_index_ = entities_.count();
            if (entities_.add(m))
                return;
        }
    }
    mark_tables_dirty();
}

void aggregate_c::drop_from_table(entity_c* m)
{
    // Its place is left empty until the table is next brought up to date: the others keep theirs.
    if (table_is_current() && at_table_place(m)) {
        entities_.data()[m->table_index_] = nullptr;
        // table_holes_ counts the nulls so update_tables knows to compact.
        ++table_holes_;
        return;
    }
    mark_tables_dirty();
}

void aggregate_c::resolve_links()
{
    // The flag is cleared first, and the set_link calls made during the walk do not set it again.
    flags &= ~static_cast<uint32_t>(AGGREGATE_LINKS_DIRTY);
    const uint32_t n = entities_.count();
    if (n < 2) {
        // A lone member can only link to itself or to a stranger: both links go.
        for (uint32_t i = 0; i < n; ++i) {
            entity_c* e = entities_[i];
            if (e->get_parent())
                set_link(e, true, nullptr);
            if (e->get_target())
                set_link(e, false, nullptr);
        }
        return;
    }

    // A depth-first walk along the parent and target links, in table order: each member is placed
    // after everything it depends on. A link to a stranger or to the member itself is cleared; a link
    // that leads back to a member still being walked closes a cycle and is cleared too, so the walk
    // always ends and every remaining link points backwards in the table.
    enum : uint8_t { UNVISITED, ACTIVE, DONE };
    // Only table entries get a state, so a link whose entity has none leads outside the aggregate.
    std::unordered_map<const entity_c*, uint8_t> state;
    state.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
        state.emplace(entities_[i], UNVISITED);

    std::vector<entity_c*> order;
    order.reserve(n);
    struct frame_c {
        entity_c* e;
        int step; // 0: parent next, 1: target next, 2: done
    };
    std::vector<frame_c> stack;

    auto follow = [&](entity_c* from, bool parent_link) {
        entity_c* link = parent_link ? from->get_parent() : from->get_target();
        if (link == nullptr)
            return;
        auto it = state.find(link);
        // For a cycle where A's parent is B and B's parent is A, the walk from A marks A ACTIVE
        // and pushes B. B's parent A is still ACTIVE, so B's parent link is cleared and the order
        // becomes [B, A].
        if (it == state.end() || link == from || it->second == ACTIVE) {
            set_link(from, parent_link, nullptr);
            return;
        }
        // A DONE link already stands earlier in order, so nothing more is needed.
        if (it->second == UNVISITED) {
            it->second = ACTIVE;
            stack.push_back({link, 0});
        }
    };

    for (uint32_t i = 0; i < n; ++i) {
        entity_c* root = entities_[i];
        auto& s = state[root];
        if (s != UNVISITED)
            continue;
        s = ACTIVE;
        stack.push_back({root, 0});
        while (!stack.empty()) {
            frame_c& top = stack.back();
            entity_c* e = top.e;
            if (top.step == 0) {
                // step is advanced before follow, because follow may push onto stack and move the
                // frame that top refers to.
                top.step = 1;
                follow(e, true);
            } else if (top.step == 1) {
                top.step = 2;
                follow(e, false);
            } else {
                // A member is emitted only after both its links are walked, so its parent and
                // target precede it in order.
                state[e] = DONE;
                order.push_back(e);
                stack.pop_back();
            }
        }
    }

    // Each entry enters order exactly once, when it leaves the stack, so the rebuilt table has n
    // entries.
    entities_.clear();
    for (entity_c* e : order)
        entities_.add(e);
    number_table();
}

void aggregate_c::update_entities_time()
{
    update_tables();
    // Table order means the time of a parent or target is set before that of anything linking to
    // it.
    for (uint32_t i = 0; i < entities_.count(); ++i)
        entities_[i]->set_time(time_);
}

void aggregate_c::update_entities_transform(entity_c* parent)
{
    update_tables();
    for (uint32_t i = 0; i < entities_.count(); ++i)
        entities_[i]->update_transform(parent);
}

namespace {

void grow(CVector3& lo, CVector3& hi, const CVector3& a, const CVector3& b)
{
    // lo takes the lesser value on each axis from a, and hi takes the greater from b.
    lo.x = std::min(lo.x, a.x);
    lo.y = std::min(lo.y, a.y);
    lo.z = std::min(lo.z, a.z);
    hi.x = std::max(hi.x, b.x);
    hi.y = std::max(hi.y, b.y);
    hi.z = std::max(hi.z, b.z);
}

} // namespace

void aggregate_c::refresh()
{
    // The box is recomputed only when dirty, and mark_order_dirty is what sets the flag.
    if (!(flags & AGGREGATE_BOX_DIRTY))
        return;
    update_entities_time();
    // Members are transformed here with a null parent, unlike in prepare_frame and fill_bounds,
    // which pass the aggregate itself.
    update_entities_transform(nullptr);
    // Starting from FLT_MAX and -FLT_MAX lets the first child's bounds replace both corners: x
    // ranges [0, 1] and [-2, 0.5] give [-2, 1].
    CVector3 lo(FLT_MAX, FLT_MAX, FLT_MAX);
    CVector3 hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    bool any = false;
    for (geom_object_c* o = objects_.head(); o; o = o->next) {
        bounds_c b;
        if (o->add_world_bounds(&b, o->world_matrix, false)) {
            grow(lo, hi, b.minimum, b.maximum);
            any = true;
        }
    }
    // When no child reports bounds the box is set empty, and fill_bounds then answers false.
    if (any)
        box_.set(lo, hi);
    else
        box_.set_empty();
    flags &= ~static_cast<uint32_t>(AGGREGATE_BOX_DIRTY);
}

bool aggregate_c::add_bounds(bounds_c* record, bool with_children)
{
    return fill_bounds(record, nullptr, with_children);
}

bool aggregate_c::add_world_bounds(bounds_c* record, const CMatrix34& matrix, bool with_children)
{
    return fill_bounds(record, &matrix, with_children);
}

bool aggregate_c::fill_bounds(bounds_c* record, const CMatrix34* matrix, bool with_children)
{
    refresh();
    if (box_.is_empty())
        return false;
    // A null record only asks whether the aggregate has bounds.
    if (record == nullptr)
        return true;
    if (matrix) {
        // A copy is transformed, so box_ itself stays as refresh computed it.
        box_c box = box_;
        box.transform(*matrix);
        record->minimum = box.get_min_corner();
        record->maximum = box.get_max_corner();
    } else {
        record->minimum = box_.minimum();
        record->maximum = box_.maximum();
    }
    record->matrix = world_matrix;
    record->clear_children();
    if (with_children) {
        // Members are updated again, this time with the aggregate as parent, before the children
        // report their bounds.
        update_entities_time();
        update_entities_transform(this);
        for (geom_object_c* o = objects_.head(); o; o = o->next) {
            // This probe with a null record skips children that have no bounds, so no empty child
            // entry is added.
            if (!o->add_bounds(nullptr, false))
                continue;
            bounds_c& child = record->add_child();
            if (matrix)
                o->add_world_bounds(&child, *matrix, true);
            else
                o->add_bounds(&child, true);
        }
    }
    return true;
}

bool aggregate_c::prepare_frame(object_table_c& table, scene_c* scene, camera_c* camera, float global_dissolve,
                                uint32_t known_inside)
{
    update_dissolve(global_dissolve);
    // A hidden or fully dissolved aggregate stops before any work. effective_dissolve comes from
    // update_dissolve.
    if (!(flags & OBJECT_SHOWN) || effective_dissolve >= 1.0f)
        return false;

    refresh();
    if (camera == nullptr)
        return false;
    // Sprites, flares, emitters and trails add no bounds: an aggregate of effects alone has an empty box
    // and nothing to test it by, so its children test their own view with what is known of the parent.
    uint32_t code = known_inside;
    if (!box_.is_empty()) {
        box_.transform(world_matrix * camera->clip_matrix);
        // Without a scene, both clip planes are passed as 0.
        const float near_plane = scene ? scene->near_clip_plane : 0.0f;
        const float far_plane = scene ? scene->far_clip_plane : 0.0f;
        // classify answers 0 when the box is outside the view. Any other code is handed to the
        // children as what is known of the parent.
        code = box_.classify(known_inside, near_plane, far_plane);
        if (code == 0)
            return false;
    }

    update_entities_time();
    update_entities_transform(this);

    return prepare_children(table, scene, camera, effective_dissolve, code);
}

bool aggregate_c::prepare_children(object_table_c& table, scene_c* scene, camera_c* camera, float dissolve,
                                   uint32_t code)
{
    // visible_ is rebuilt every frame and is what intersect_ray, pick and
    // get_visible_primitive_count read.
    visible_.clear();
    bool any = false;
    for (geom_object_c* o = objects_.head(); o; o = o->next) {
        if (o->prepare_frame(table, scene, camera, dissolve, code)) {
            visible_.add(o);
            any = true;
        }
    }
    return any;
}

float aggregate_c::intersect_ray(const float* ray, bool detail)
{
    // The ray is six floats, origin then direction, in the layout pick builds.
    if (!(flags & OBJECT_SEEN_BY_RAYS) || effective_dissolve >= 1.0f)
        return FLT_MAX;
    refresh();
    // As for a mesh: the direction through the whole inverse, so that a scaled aggregate's box is met
    // where the aggregate is drawn.
    CMatrix34 inverse;
    world_matrix.Inverse(inverse);
    const CVector3 origin = inverse.TransformPoint(CVector3(ray[0], ray[1], ray[2]));
    const CVector3 direction = inverse.RotateVector(CVector3(ray[3], ray[4], ray[5]));
    // A ray that misses the box answers FLT_MAX without asking any child. On a hit, the children
    // get the ray as it came in.
    if (box_.ray_distance(origin, direction) == FLT_MAX)
        return FLT_MAX;
    float best = FLT_MAX;
    // Only children that passed the last prepare_frame are tested, and the nearest distance wins.
    for (uint32_t i = 0; i < visible_.count(); ++i) {
        const float d = visible_[i]->intersect_ray(ray, detail);
        if (d < best)
            best = d;
    }
    return best;
}

geom_object_c* aggregate_c::pick(float& distance, const float* ray, bool detail)
{
    geom_object_c* best = nullptr;
    distance = FLT_MAX;
    for (uint32_t i = 0; i < visible_.count(); ++i) {
        const float d = visible_[i]->intersect_ray(ray, detail);
        // Strict less-than keeps the earlier child on a tie. With no hit, the answer stays null
        // and FLT_MAX.
        if (d < distance) {
            distance = d;
            best = visible_[i];
        }
    }
    return best;
}

geom_object_c* aggregate_c::pick(const CVector3& origin, const CVector3& direction)
{
    const float ray[6] = {origin.x, origin.y, origin.z, direction.x, direction.y, direction.z};
    float distance;
    return pick(distance, ray, false);
}

std::size_t aggregate_c::get_memory_size() const
{
    // The size is the aggregate's own fields beyond the base, one pointer per entry of the visible
    // and entity tables, and each member's own size.
    std::size_t size = null_object_c::get_memory_size() + (sizeof(aggregate_c) - sizeof(null_object_c));
    size += sizeof(void*) * (visible_.count() + entities_.count());
    for (const camera_c* c = cameras_.head(); c; c = c->next)
        size += c->get_memory_size();
    for (const light_c* l = lights_.head(); l; l = l->next)
        size += l->get_memory_size();
    for (const geom_object_c* o = objects_.head(); o; o = o->next)
        size += o->get_memory_size();
    return size;
}

int aggregate_c::get_primitive_count(int kind) const
{
    int n = 0;
    for (const geom_object_c* o = objects_.head(); o; o = o->next)
        n += o->get_primitive_count(kind);
    return n;
}

int aggregate_c::get_visible_primitive_count(int kind) const
{
    int n = 0;
    for (uint32_t i = 0; i < visible_.count(); ++i)
        n += visible_[i]->get_visible_primitive_count(kind);
    return n;
}

void aggregate_c::describe(std::ostream& os) const
{
    // The box is kept lazily; describe what the members make of it now.
    const_cast<aggregate_c*>(this)->refresh();
    describe_entity(os);
    box_.describe(os);
    const int points = get_primitive_count(PRIMITIVE_POINTS);
    const int lines = get_primitive_count(PRIMITIVE_LINES);
    const int triangles = get_primitive_count(PRIMITIVE_TRIANGLES);
    const int sprites = get_primitive_count(PRIMITIVE_SPRITES);
    // Faces is the sum of the four kinds: 10 points, 0 lines, 20 triangles and 2 sprites print as
    // 32 (10+0+20+2).
    os << "Cameras: " << cameras_.count() << "\nLights: " << lights_.count() << "\nObjects: " << objects_.count()
       << "\nFaces: " << (points + lines + triangles + sprites) << " (" << points << "+" << lines << "+" << triangles
       << "+" << sprites << ")\n";
    for (const camera_c* c = cameras_.head(); c; c = c->next) {
        os << "\n";
        c->describe(os);
    }
    for (const light_c* l = lights_.head(); l; l = l->next) {
        os << "\n";
        l->describe(os);
    }
    for (const geom_object_c* o = objects_.head(); o; o = o->next) {
        os << "\n";
        o->describe(os);
    }
}
