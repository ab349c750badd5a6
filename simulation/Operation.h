#pragma once
// rts_operation_c: the base record of the world simulation's running operations (formation groups,
// harvest and teleport records): a member list of object handles, the owning environment and a
// dissolved flag, with four virtual operations; the passes that apply one behaviour or body operation
// to every member; and the weighted ranking that picks the best object of a list toward a point.
//
// Score of an object o toward a point p, with F the farthest distance from p over the ranked list:
// distance weight(o) x |Position(o) - p| / F (not divided when F is 0) + priority weight(o) x class
// priority(o). The smallest score wins; among equal scores the earlier list entry. Main thread only.

#include "simulation/ObjectLists.h"

class rts_environment_c;
class rts_simulation_world_c;

class rts_operation_c {
public:
    rts_operation_c() = default;
    rts_operation_c(const rts_operation_c&) = delete;
    // Copies the member handles (each count incremented), the environment and the dissolved flag;
    // nothing on self-assignment.
    rts_operation_c& operator=(const rts_operation_c& other);
    virtual ~rts_operation_c();

    // The four virtual operations in slot order. The base forms: remove_object releases the handle and
    // answers false; clear does nothing; remove_objects takes every listed member out of `members` and
    // answers false; step stops every member where it comes to rest.
    virtual bool remove_object(R<rts_object_c> object);
    virtual void clear();
    virtual bool remove_objects(const rts_object_list_t& objects);
    virtual void step();

    // The winner of the ranking of the members (or of any list) toward the point. Ranking an empty list
    // ends the program with the list's head-of-empty-list message.
    R<rts_object_c> rank_members(const CVector3& point) const;
    static R<rts_object_c> rank_objects(const rts_object_list_t& objects, const CVector3& point);

    // The member passes, in member order (an empty record: nothing, and the tests answer true).
    bool is_empty() const { return members.IsEmpty(); }
    bool all_occupied() const;
    bool all_settled() const;
    void hold_motion_flags(bool value);
    void release_motion_flags();
    void release_steering();
    void set_ready_all(bool flag);
    void clear_modes();
    // Ends the body's manoeuvre and steers the object to where it comes to rest (its goal reserved
    // through the world, WorldGoals.cpp).
    void stop_member(R<rts_object_c> object);

    // The world of the record's environment (null without an environment or a simulation world;
    // World.cpp).
    rts_simulation_world_c* get_world() const;

    rts_object_list_t members;
    rts_environment_c* environment = nullptr;
    bool dissolved = false;
};

// The farthest distance from the point over the list (0 for an empty list).
float rts_math_farthest_distance(const CVector3& point, const rts_object_list_t& objects);
// The ranking score of the object toward the point with the farthest distance F.
float rts_math_attack_score(const CVector3& point, const rts_object_c& object, float farthest);
// The mean Position of the objects (the zero vector for none).
CVector3 rts_math_centroid(const rts_object_list_t& objects);
