#pragma once
// aggregate_c: groups cameras, lights and objects into one drawable object. It owns its members,
// keeps the parent and target links between them, orders them so that every member is updated after
// its parent and its target, keeps its bounding box, and records which children passed the last
// visibility test.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <unordered_map>

#include "engine/objects/GeomObject.h"
#include "engine/render/Box.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/Node.h"
#include "engine/scene/PointerTable.h"

class aggregate_c : public null_object_c {
public:
    explicit aggregate_c(const char* name);
    // Copies cameras and lights, clones every object, and points every link at the copy's members.
    aggregate_c(const aggregate_c& other);
    ~aggregate_c() override;

    geom_object_c* clone() const override { return new aggregate_c(*this); }

    // Append a camera or light (null appends nothing); the aggregate owns it.
    void add_camera(camera_c* camera);
    void add_light(light_c* light);
    // Inserts before the children that stay at the end of the drawing order (draw_last).
    void insert_object(geom_object_c* object);
    // Clears every link that points at the object, unlinks it and answers it (the caller owns it).
    geom_object_c* unlink_object(geom_object_c* object);
    // The same, and deletes it.
    void remove_object(geom_object_c* object);
    void remove_camera(camera_c* camera);
    void remove_light(light_c* light);

    // Find by name (without regard to letter case); a miss is fatal.
    camera_c* find_camera(const char* name) const;
    light_c* find_light(const char* name) const;
    geom_object_c* find_object(const char* name) const;
    // Objects, then lights, then cameras; "Could not find entity!" on a miss.
    entity_c* find_entity(const char* name) const;
    // Find by position in a list; a position out of range is fatal (without location).
    camera_c* camera_at(int index) const;
    light_c* light_at(int index) const;
    geom_object_c* object_at(int index) const;

    // Store the link when it changes; links and box are then redone.
    void set_object_parent(entity_c* entity, entity_c* parent);
    void set_object_target(entity_c* entity, entity_c* target);

    void mark_order_dirty() { flags |= AGGREGATE_BOX_DIRTY; }
    void mark_links_dirty() { flags |= AGGREGATE_LINKS_DIRTY; }
    void mark_tables_dirty() { flags |= AGGREGATE_TABLES_DIRTY | AGGREGATE_LINKS_DIRTY; }

    // Slot 1: the entity's own time evaluation, kept as the aggregate's time.
    float set_time(float t) override;
    // Bring the tables up to date, then set the time / transform of every member in table order.
    void update_entities_time();
    void update_entities_transform(entity_c* parent);
    // When the box is dirty: updates the members and takes the union of the children's bounds.
    void refresh();

    bool add_world_bounds(bounds_c* record, const CMatrix34& matrix, bool with_children) override;
    bool add_bounds(bounds_c* record, bool with_children) override;
    bool prepare_frame(object_table_c& table, scene_c* scene, camera_c* camera, float global_dissolve,
                       uint32_t known_inside) override;
    float intersect_ray(const float* ray, bool detail) override;
    // The child of the visible table hit first by the ray, and its distance; null and FLT_MAX when none.
    geom_object_c* pick(float& distance, const float* ray, bool detail);
    geom_object_c* pick(const CVector3& origin, const CVector3& direction);

    std::size_t get_memory_size() const override;
    int get_primitive_count(int kind) const override;
    int get_visible_primitive_count(int kind) const override;
    void describe(std::ostream& os) const override;

    const node_list_c<camera_c>& cameras() const { return cameras_; }
    const node_list_c<light_c>& lights() const { return lights_; }
    const node_list_c<geom_object_c>& objects() const { return objects_; }
    // Every member, parents and targets before their dependants (valid after update_tables).
    const pointer_table_c<entity_c>& entities() const { return entities_; }
    const object_table_c& visible() const { return visible_; }
    const box_c& box() const { return box_; }
    float get_time() const { return time_; }

    // Rebuilds the entity table and resolves links when they are marked dirty.
    void update_tables();

protected:
    // Asks every child object to prepare its frame and records those that accept in the visible
    // table; true when any accepted.
    bool prepare_children(object_table_c& table, scene_c* scene, camera_c* camera, float dissolve, uint32_t code);
    // Called after a camera has been unlinked, before it is deleted.
    virtual void camera_removed(camera_c* camera) {}
    // Clears every member's parent and target link that points at `e`.
    void clear_links_to(const entity_c* e);
    // Runs `f` on every member: objects, lights, cameras.
    template <class F> void for_each_member(F&& f) const;

    node_list_c<camera_c>& camera_list() { return cameras_; }
    node_list_c<light_c>& light_list() { return lights_; }
    void reorder_lights(light_c** sorted, int count) { lights_.relink(sorted, sorted + count); }

private:
    // The members' links: each member's parent and target links counted by the entity they point at,
    // so that a member that nobody links to leaves without a walk over the others.
    void count_links(const entity_c* m, int delta);
    void join(entity_c* m);  // m has become a member
    void leave(entity_c* m); // m is no member any more
    // Sets a parent (parent_link) or target link of m, counted when m is a member.
    void set_link(entity_c* m, bool parent_link, entity_c* link);
    // The entity table kept up to date member by member where the order allows: a member that leaves
    // leaves a hole (closed when the table is next used), one that joins last when everything it links
    // to stands before it, and a link that leads backwards keeps the order; anything else rebuilds the
    // table and resolves the links at the next use.
    bool table_is_current() const;
    bool at_table_place(const entity_c* e) const; // the table's entry at e's index is e
    bool in_table(const entity_c* e) const;       // a member, at its place
    bool keeps_table_order(const entity_c* m) const;
    void add_to_table(entity_c* m);
    void drop_from_table(entity_c* m);
    void close_table_holes();
    void number_table();
    void rebuild_entity_table();
    void resolve_links();
    entity_c* copy_of(const aggregate_c& original, const entity_c* link) const;
    // Shared body of add_bounds (matrix null: the box as it stands) and add_world_bounds (the box
    // carried through `matrix`, children likewise).
    bool fill_bounds(bounds_c* record, const CMatrix34* matrix, bool with_children);

    box_c box_;
    node_list_c<camera_c> cameras_;
    node_list_c<light_c> lights_;
    node_list_c<geom_object_c> objects_;
    pointer_table_c<entity_c> entities_;
    std::unordered_map<const entity_c*, uint32_t> links_in_;
    uint32_t table_holes_ = 0; // null entries of members that left
    object_table_c visible_;
    float time_ = 0.0f;
};
