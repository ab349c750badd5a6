#pragma once
// emitter_c: throws copies of one particle object (usually a sprite or an animated sprite) out of a
// point or a disc, in a cone around its own Z axis, lets them fly under gravity (world Y is up),
// optionally dissolving with age and melting on the ground, and re-emits them: continuously
// ("Volcano") or all at once ("Explosion", optionally repeated). Like the trail it draws nothing
// itself: each frame it places its live particle objects and lets them enter the object table.
// Every random number comes from the program's one generator, drawn in a fixed order, so a run
// repeats exactly. Read from "EMITTER" keyword files.

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <ostream>

#include "base/math/Vector3.h"
#include "engine/objects/GeomObject.h"

class CMemoryFile;

class emitter_c : public null_object_c {
public:
    enum emitter_flag_e : uint32_t {
        EXPLOSION = 0x1000, // clear: volcano
        REPEAT = 0x2000,
        PARTICLE_DISSOLVING = 0x4000,
        MELTING = 0x8000, // ground collision
    };
    // The largest particle count a file may ask for.
    static constexpr uint32_t kMaxParticles = 65536;
    // A volcano particle reborn this many times in one frame and still dead is left for the frame
    // (a lifetime shorter than the frame would otherwise spin for ever).
    static constexpr int kMaxRebirthsPerFrame = 16;
    static constexpr float kDefaultGravity = 4.903325f; // half of 9.80665
    static constexpr float kFullTurn = 6.2831855f;

    struct particle_t {
        geom_object_c* object; // owned
        CVector3 start_position;
        CVector3 start_velocity;
        float birth_time; // emitter time; FLT_MAX in a never-born record
        float lifetime;
        float inverse_lifetime;
    };
    enum particle_status_e { PARTICLE_UNBORN = -1, PARTICLE_ALIVE = 0, PARTICLE_DEAD = 1 };

    emitter_c(const char* name, renderer_c* renderer);
    emitter_c(const emitter_c& other);
    ~emitter_c() override;

    // A new emitter when the first command of the file is exactly "EMITTER"; else null.
    static emitter_c* read(const char* name, const CMemoryFile& file, bool filtering, bool mipmapping,
                           int specular_map_size, renderer_c* renderer);

    void set_particle_count(uint32_t count);
    // Particle 0 takes the object, the others clones; without records the object is deleted.
    void set_particle_object(geom_object_c* object);
    void set_velocity_range(float minimum, float maximum) { velocity_min = minimum, velocity_max = maximum; }
    void set_angle_range(float minimum, float maximum) { angle_min = minimum, angle_max = maximum; }
    void set_radius(float r) { radius = r; }
    void set_lifetime_range(float minimum, float maximum) { lifetime_min = minimum, lifetime_max = maximum; }
    // Stores half the value (the flight uses g/2).
    void set_gravity(float g) { gravity = g * 0.5f; }
    void set_ground_level(float y) { ground_level = y; }

    // Birth at a random moment of the last frame interval.
    void spawn(particle_t& p);
    // Birth at a random moment of the particle's lifetime before now (a running stream at start).
    void spawn_in_past(particle_t& p);
    // Status at the current emitter time; a live particle with an object has it placed.
    int update(particle_t& p);

    float set_time(float t) override;
    geom_object_c* clone() const override { return new emitter_c(*this); }
    bool prepare_frame(object_table_c& table, scene_c* scene, camera_c* camera, float global_dissolve,
                       uint32_t known_inside) override;
    std::size_t get_memory_size() const override;
    int get_primitive_count(int kind) const override;
    int get_visible_primitive_count(int kind) const override;
    void describe(std::ostream& os) const override;

    particle_t* get_particles() const { return particles_; }
    uint32_t get_particle_count() const { return particle_count_; }
    float get_emitter_time() const { return emitter_time_; }

    float velocity_min = 0.0f, velocity_max = 0.0f;
    float angle_min = 0.0f, angle_max = 0.0f; // radians, full cone angles
    float radius = 0.0f;
    float lifetime_min = 0.0f, lifetime_max = 0.0f;
    float gravity = kDefaultGravity;
    float ground_level = 0.0f;

private:
    void free_particles();
    void place(particle_t& p, object_table_c& table, scene_c* scene, camera_c* camera);

    particle_t* particles_ = nullptr;
    uint32_t particle_count_ = 0;
    renderer_c* renderer_;
    float emitter_time_ = 0.0f;
    float previous_emitter_time_ = 0.0f;
    float last_time_ = 0.0f;
};
