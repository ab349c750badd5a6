#pragma once
// rts_volume_list_c: an environment's collision pass. Each contact step the environment binds the
// collision volumes of its objects and the time span of the step to it (bind), and the pass (collide)
// answers the contacts: every pair of objects whose volumes meet within the span, with the moment they
// first meet. A pair counts only when the two objects interact on contact (rts_object_c::apply_impact
// with strength 0 answers true), when they are close enough to meet within the span at their speeds
// (the broad phase), and when their volume trees touch (rts_bounding_volume_c::touches).
//
// The broad phase does not test every pair: the bound bodies' points go into a grid, and each volume i
// is tested only against the volumes j after it that the grid gives as near enough to meet in the span
// at the fastest speed and largest size of the pass, in the order of j. The pairs left out fail the
// broad phase anyway, and the interaction test with strength 0 only answers, so the contacts are the
// same, in the same order, as those of the walk over every pair.
//
// The contacts and the pass's scratch keep their capacity from pass to pass: once grown, a pass
// allocates nothing. The list lives with its environment; a binding lasts until the next bind or reset.
// Main thread only.

#include <cstddef>
#include <vector>

#include "base/math/Vector3.h"
#include "world/volume/SpatialGrid.h"

class rts_bounding_volume_c;
class rts_object_c;

// One contact: `first` comes before `second` in the bound list; `time` lies in [start, end].
struct rts_contact_c {
    float time = 0.0f;
    rts_object_c* first = nullptr;
    rts_object_c* second = nullptr;
};

using rts_volume_array_t = std::vector<rts_bounding_volume_c*>;
using rts_contact_list_t = std::vector<rts_contact_c>;

class rts_volume_list_c {
public:
    // Empty contacts; reset.
    rts_volume_list_c();
    virtual ~rts_volume_list_c();
    rts_volume_list_c(const rts_volume_list_c&) = delete;
    rts_volume_list_c& operator=(const rts_volume_list_c&) = delete;

    // Deletes the bound array when owned; no array; contacts emptied; span [0, 1]; not owning.
    void reset();
    // Reset, then binds the volumes (deleted by the next reset when `owns`) and the span [start, end].
    void bind(rts_volume_array_t* volumes, float start, float end, bool owns);
    // The collision pass over every pair of the bound volumes in list order (fewer than two volumes:
    // no contacts). The answer stays valid until the next pass, bind or reset.
    virtual const rts_contact_list_t& collide();

    const rts_contact_list_t& get_contacts() const { return contacts_; }
    float get_start() const { return start_; }
    float get_end() const { return end_; }

private:
    // What the broad phase needs of one volume, gathered once per pass.
    struct entry_t {
        rts_bounding_volume_c* volume;
        rts_object_c* object;
        CVector3 point; // where the body is
        float speed;    // world units per second
        float radius;
    };

    // The three tests of the pair (i, j), appending its contact when all hold.
    void test_pair(std::size_t i, std::size_t j, float dt);
    void collide_every_pair(float dt);
    void collide_near_pairs(float dt);

    rts_volume_array_t* volumes_ = nullptr;
    rts_contact_list_t contacts_;
    float start_ = 0.0f;
    float end_ = 1.0f;
    bool owns_volumes_ = false;
    std::vector<entry_t> entries_;
    rts_spatial_grid_c grid_;
    std::vector<uint32_t> wild_;       // entries whose point, speed or radius is not finite
    std::vector<uint32_t> candidates_; // the j of one i
    rts_contact_list_t checked_;       // the walk's answer in the checked mode
};
