/*
 * Turns one particle object into a field of moving copies emitted from a point or disc, each with
 * its own randomly drawn start, velocity, birth and lifetime. read parses an EMITTER keyword file
 * into the public ranges and flag bits, then allocates the records and hands out the object. That
 * order matters, because set_particle_count drops any objects already handed out. set_time
 * advances a private emitter clock. Each frame, prepare_frame ages every record with update,
 * rebirths unborn or dead ones with spawn or spawn_in_past, and lets live ones prepare themselves
 * with place. Volcano mode rebirths records one by one, while explosion mode births all records
 * once and refills them only when REPEAT is set and all have died.
 */
#include "engine/emitter/Emitter.h"

#include <cmath>
#include <memory>
#include <string>
#include <strings.h>

#include "base/errors/ErrorLog.h"
#include "base/filesystem/MemoryFile.h"
#include "base/math/Random.h"
#include "engine/scene/Describe.h"
#include "engine/sprite/KeywordCommands.h"
#include "engine/sprite/OwnedObjectRecords.h"

// Assigns rather than ORs, so an emitter starts shown but in volcano mode, with no repeat,
// dissolving or melting, whatever the base constructor set.
emitter_c::emitter_c(const char* name, renderer_c* renderer) : null_object_c(name), renderer_(renderer)
{
    flags = OBJECT_SHOWN;
}

emitter_c::emitter_c(const emitter_c& other)
    : null_object_c(other), velocity_min(other.velocity_min), velocity_max(other.velocity_max),
      angle_min(other.angle_min), angle_max(other.angle_max), radius(other.radius), lifetime_min(other.lifetime_min),
      lifetime_max(other.lifetime_max), gravity(other.gravity), ground_level(other.ground_level),
      renderer_(other.renderer_), emitter_time_(other.emitter_time_),
      previous_emitter_time_(other.previous_emitter_time_), last_time_(other.last_time_)
{
    // The count is set before the call because clone_all sizes its work by it; each copy then
    // holds its own record array for its destructor to free.
    particle_count_ = other.particle_count_;
    particles_ = owned_records::clone_all(other.particles_, particle_count_, get_name());
}

emitter_c::~emitter_c() { free_particles(); }

void emitter_c::free_particles() { owned_records::free_all(particles_, particle_count_); }

// Old records go first, and the new ones come back with birth_time marked unused (FLT_MAX), so
// update reports them unborn until a spawn fills them in.
void emitter_c::set_particle_count(uint32_t count)
{
    free_particles();
    particle_count_ = count;
    particles_ = owned_records::alloc_unused(count, &particle_t::birth_time, get_name());
}

// Call after set_particle_count: a later recount frees these copies and leaves the new records
// empty.
void emitter_c::set_particle_object(geom_object_c* object)
{
    owned_records::give_copies(particles_, particle_count_, object, get_name());
}

// previous_emitter_time_ is saved first so spawn can draw a birth moment inside the interval this
// call opens.
float emitter_c::set_time(float t)
{
    previous_emitter_time_ = emitter_time_;
    const float local = null_object_c::set_time(t);
    const float d = local - last_time_;
    // The emitter clock only moves forward: a backward jump of local time (a looped parent, say)
    // just re-bases last_time_. For example, local 1.0 to 1.5 adds 0.5; then 0.2 adds nothing;
    // then 0.4 adds 0.2.
    if (d <= 0.0f) {
        last_time_ = local;
    } else {
        emitter_time_ += d;
        last_time_ = local;
    }
    return emitter_time_;
}

void emitter_c::spawn(particle_t& p)
{
    // The draws below run in this order on purpose: a run repeats only if they do.
    if (radius <= 0.0f) {
        // Zero or negative radius emits from the emitter's world position itself.
        p.start_position = world_position;
    } else {
        // A point at a random distance along X, spun about Z, lies on a disc in the emitter's own
        // XY plane; the emitter rotation then turns it into world space.
        CVector3 q(EffectsRandomRange(0.0f, radius), 0.0f, 0.0f);
        q.RotateZ(EffectsRandomRange(0.0f, kFullTurn));
        p.start_position = rotation_matrix.RotateVector(q) + world_position;
    }
    // Speed points along local +Z. It is tilted about X by up to half the full cone angle, then
    // spun about Z, so angle_max of 90 degrees gives directions up to 45 degrees off the axis.
    CVector3 v(0.0f, 0.0f, EffectsRandomRange(velocity_min, velocity_max));
    v.RotateX(EffectsRandomRange(angle_min * 0.5f, angle_max * 0.5f));
    v.RotateZ(EffectsRandomRange(0.0f, kFullTurn));
    p.start_velocity = rotation_matrix.RotateVector(v);
    // Spreading births over the last frame interval keeps particles reborn in the same frame from
    // starting in one clump.
    p.birth_time = EffectsRandomRange(previous_emitter_time_, emitter_time_);
    p.lifetime = EffectsRandomRange(lifetime_min, lifetime_max);
    // The reciprocal lets update compute the dissolve fraction with a multiply.
    p.inverse_lifetime = 1.0f / p.lifetime;
}

void emitter_c::spawn_in_past(particle_t& p)
{
    // spawn runs first so the random draws keep their fixed order; its birth draw is consumed and
    // then replaced.
    spawn(p);
    // A birth within one lifetime before now makes the particle alive and part-way through its
    // flight, so a stream looks already running on its first frame.
    p.birth_time = EffectsRandomRange(emitter_time_ - p.lifetime, emitter_time_);
}

int emitter_c::update(particle_t& p)
{
    // Age in emitter time. With birth 2.0, now 2.5 and lifetime 1.0, age is 0.5: alive, and
    // dissolve 0.5 when PARTICLE_DISSOLVING is set.
    const float a = emitter_time_ - p.birth_time;
    if (a < 0.0f)
        return PARTICLE_UNBORN;
    if (a > p.lifetime)
        return PARTICLE_DEAD;
    if (p.object == nullptr)
        return PARTICLE_ALIVE;
    geom_object_c& o = *p.object;
    if (flags & PARTICLE_DISSOLVING)
        o.dissolve = a * p.inverse_lifetime;

    const CVector3& s = p.start_position;
    const CVector3& v = p.start_velocity;
    const float g = gravity;
    if (flags & MELTING) {
        // Ballistic height s.y + v.y*a - g*a*a, where g already holds half the gravity. With v.y
        // 10, g 4.9 and a 1, the particle is 5.1 above its start.
        const float y = (v.y - a * g) * a + s.y;
        if (y >= ground_level) {
            o.position.set(s.x + v.x * a, y, s.z + v.z * a);
        } else {
            // Where the particle met the ground. One born below it, or under no gravity without a
            // downward speed, is taken as lying there from its birth.
            float th = 0.0f;
            if (g != 0.0f) {
                // Solves g*t*t - v.y*t - (s.y - ground) = 0 and takes the larger root, the
                // downward crossing. With s.y 0, ground 0, v.y 10 and g 5, disc is 100 and th is
                // 2.
                const float disc = 4.0f * g * (s.y - ground_level) + v.y * v.y;
                if (disc >= 0.0f)
                    th = (v.y + std::sqrt(disc)) / (2.0f * g);
            } else if (v.y < 0.0f) {
                // Without gravity a downward speed reaches the ground linearly; an upward or zero
                // one leaves th at 0.
                th = (s.y - ground_level) / -v.y;
            }
            // The negated test also turns a NaN time into 0.
            if (!(th > 0.0f))
                th = 0.0f;
            o.position.set(s.x + v.x * th, ground_level, s.z + v.z * th);
            // Each frame spent on the ground shortens the life by 1%, and the reciprocal grows by
            // about 1/0.99 to stay in step, so grounded particles age out sooner and dissolve
            // faster.
            p.lifetime *= 0.99f;
            p.inverse_lifetime *= 1.010101f;
        }
    } else {
        const float y = g != 0.0f ? s.y + (v.y - g * a) * a : s.y + v.y * a;
        o.position.set(s.x + v.x * a, y, s.z + v.z * a);
    }
    // The object's own clock is set to the particle's age, so an animated object plays from its
    // start for each particle.
    o.set_time(a);
    return PARTICLE_ALIVE;
}

void emitter_c::place(particle_t& p, object_table_c& table, scene_c* scene, camera_c* camera)
{
    if (p.object == nullptr)
        return;
    // Particle positions are already in world space, so the transform takes no camera.
    p.object->update_transform(nullptr);
    // The emitter's effective dissolve is passed down, while per-particle dissolve was set on the
    // object in update.
    p.object->prepare_frame(table, scene, camera, effective_dissolve, 0);
}

// Always returns false: the emitter never enters the table itself, only its particle objects do,
// through place.
bool emitter_c::prepare_frame(object_table_c& table, scene_c* scene, camera_c* camera, float global_dissolve, uint32_t)
{
    if (particles_ == nullptr)
        return false;
    update_dissolve(global_dissolve);
    if (!(flags & OBJECT_SHOWN) || effective_dissolve >= 1.0f)
        return false;

    if (!(flags & EXPLOSION)) {
        for (uint32_t i = 0; i < particle_count_; ++i) {
            particle_t& p = particles_[i];
            int status = update(p);
            // Unborn records, which is every record on the first frame, start mid-life. Dead ones
            // are reborn in the last interval. The cap stops a lifetime shorter than a frame from
            // looping without end.
            for (int n = 0; status != PARTICLE_ALIVE && n < kMaxRebirthsPerFrame; ++n) {
                if (status == PARTICLE_UNBORN)
                    spawn_in_past(p);
                else
                    spawn(p);
                status = update(p);
            }
            if (status == PARTICLE_ALIVE)
                place(p, table, scene, camera);
        }
        return false;
    }

    // Explosion: only unborn records are spawned, once each; dead ones stay dead and are counted.
    uint32_t dead = 0;
    for (uint32_t i = 0; i < particle_count_; ++i) {
        particle_t& p = particles_[i];
        int status = update(p);
        if (status == PARTICLE_UNBORN) {
            spawn(p);
            status = update(p);
        }
        if (status == PARTICLE_ALIVE)
            place(p, table, scene, camera);
        else
            ++dead;
    }
    // When every particle has died, REPEAT births the whole set again. The new births fall in the
    // last interval, so they are placed from the next frame on.
    if ((flags & REPEAT) && particle_count_ != 0 && dead == particle_count_)
        for (uint32_t i = 0; i < particle_count_; ++i)
            spawn(particles_[i]);
    return false;
}

std::size_t emitter_c::get_memory_size() const
{
    // Counts the base object plus the fields the emitter adds, then each record and the memory
    // reported by its object.
    std::size_t size = null_object_c::get_memory_size() + (sizeof(emitter_c) - sizeof(null_object_c));
    for (uint32_t i = 0; particles_ && i < particle_count_; ++i) {
        size += sizeof(particle_t);
        if (particles_[i].object)
            size += particles_[i].object->get_memory_size();
    }
    return size;
}

int emitter_c::get_primitive_count(int kind) const
{
    int n = 0;
    // The emitter has no primitives of its own; only particle objects contribute.
    for (uint32_t i = 0; particles_ && i < particle_count_; ++i)
        if (particles_[i].object)
            n += particles_[i].object->get_primitive_count(kind);
    return n;
}

int emitter_c::get_visible_primitive_count(int kind) const
{
    int n = 0;
    for (uint32_t i = 0; particles_ && i < particle_count_; ++i)
        if (particles_[i].object)
            n += particles_[i].object->get_visible_primitive_count(kind);
    return n;
}

void emitter_c::describe(std::ostream& os) const
{
    describe::write_heading(os, "PARTICLE EMITTER", get_name(), get_memory_size());
    os << "Particles: " << particle_count_ << "\n";
    if (flags & EXPLOSION) {
        os << "Explosion\n";
        if (flags & REPEAT)
            os << "Repeat\n";
    } else {
        os << "Volcano\n";
    }
    if (flags & PARTICLE_DISSOLVING)
        os << "Particle Dissolving\n";
    if (flags & MELTING)
        os << "Particle Melting\nGround Level: " << ground_level << "\n";
    os << "Velocity: " << velocity_min << " - " << velocity_max
       << "\nAngle: " << static_cast<double>(angle_min) * describe::kDegreesPerRadian << " - "
       << static_cast<double>(angle_max) * describe::kDegreesPerRadian << "\nRadius: " << radius
       << "\nLifetime: " << lifetime_min << " - " << lifetime_max << "\nGravity: " << gravity * 2.0f << "\n";
}

emitter_c* emitter_c::read(const char* name, const CMemoryFile& file, bool filtering, bool mipmapping,
                           int specular_map_size, renderer_c* renderer)
{
    // Returns null without reading further unless the header matches.
    CScriptLoader loader(file);
    if (!keyword_commands::has_header(loader, "EMITTER"))
        return nullptr;
    const keyword_commands::nesting_guard_c nesting(loader.GetFileName());
    // Owned here until the whole file is read: a fatal report that throws (tests, fuzzing) frees them.
    std::unique_ptr<emitter_c> emitter(new emitter_c(name, renderer));
    std::unique_ptr<geom_object_c> particle_object;
    int count = 0;
    auto set_bit = [&](uint32_t bit, bool on) {
        emitter->flags = on ? (emitter->flags | bit) : (emitter->flags & ~bit);
    };
    // Both ends are overwritten on each command, with 0 for a missing key, and then multiplied by
    // scale (degrees to radians for Angle).
    auto range = [&](float& minimum, float& maximum, double scale) {
        minimum = static_cast<float>(loader.GetNamedParameterAltFloatDefault("MINIMUM", "MIN", 0.0f) * scale);
        maximum = static_cast<float>(loader.GetNamedParameterAltFloatDefault("MAXIMUM", "MAX", 0.0f) * scale);
    };
    keyword_commands::read(loader, [&](const char* command) {
        auto is = [&](const char* n) { return strcasecmp(command, n) == 0; };
        if (is("Volcano")) {
            set_bit(EXPLOSION, false);
        } else if (is("Explosion")) {
            set_bit(EXPLOSION, true);
        } else if (is("Repeat")) {
            set_bit(REPEAT, loader.GetParameterInt(1) != 0);
        } else if (is("ParticleObject")) {
            const std::string object_file = loader.GetParameter(1);
            const int options = loader.GetParameterIntDefault(2, 0);
            // The previous object is freed before the next is loaded, so only one is ever held.
            particle_object.reset();
            particle_object.reset(geom_object_c::load_file("Particle", object_file.c_str(), options, filtering,
                                                           mipmapping, specular_map_size, renderer));
        } else if (is("Particles")) {
            count = loader.GetParameterInt(1);
        } else if (is("Dissolving")) {
            set_bit(PARTICLE_DISSOLVING, loader.GetParameterInt(1) != 0);
        } else if (is("Melting")) {
            set_bit(MELTING, loader.GetParameterInt(1) != 0);
        } else if (is("Velocity")) {
            range(emitter->velocity_min, emitter->velocity_max, 1.0);
        } else if (is("Angle")) {
            range(emitter->angle_min, emitter->angle_max, describe::kRadiansPerDegree);
        } else if (is("Radius")) {
            emitter->radius = static_cast<float>(loader.GetParameterFloat(1));
        } else if (is("Lifetime")) {
            range(emitter->lifetime_min, emitter->lifetime_max, 1.0);
        } else if (is("Gravity")) {
            emitter->set_gravity(static_cast<float>(loader.GetParameterFloat(1)));
        } else if (is("GroundLevel")) {
            emitter->ground_level = static_cast<float>(loader.GetParameterFloat(1));
        } else {
            // An unknown command is reported as not handled to keyword_commands::read.
            return false;
        }
        return true;
    });
    // A negative count read as unsigned would ask for billions of records.
    if (count < 0 || static_cast<uint32_t>(count) > kMaxParticles) {
        ErrorLog::Fatal("Q5K", loader.GetFileName(), "Too many particles!");
        return nullptr;
    }
    // Every particle needs a life: at or below 0 it would die as it is born, again and again.
    if (count != 0 && !(emitter->lifetime_min > 0.0f && emitter->lifetime_max > 0.0f)) {
        ErrorLog::Fatal("Q5K", loader.GetFileName(), "Particle lifetime must be positive!");
        return nullptr;
    }
    // With a count of 0 no records exist, so the object below is deleted, and prepare_frame
    // returns at once.
    if (count != 0)
        emitter->set_particle_count(static_cast<uint32_t>(count));
    if (particle_object)
        emitter->set_particle_object(particle_object.release());
    return emitter.release();
}
