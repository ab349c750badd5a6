#pragma once
// A world of one environment with the simulation registered, and game objects made to order: kinds
// (prototypes) with a formation, class flags, a radius, a side and a priority, and their instances
// placed at a point.

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/Bounds.h"
#include "simulation/World.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "world/behaviour/Behaviour.h"
#include "world/body/PhysicalBody.h"
#include "world/environment/Environment.h"
#include "world/objects/Object.h"
#include "world/objects/ExactState.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"

namespace brktest {

// A box of half size `half` every way about the origin.
inline bounds_c cube_bounds(float half)
{
    bounds_c b;
    b.minimum = CVector3(-half, -half, -half);
    b.maximum = CVector3(half, half, half);
    return b;
}

// Arms `o` with a laser gun of `range` that fires all round, or ahead (along its own Z) within the
// `field` of fire. Its beam is `side`'s, a prototype of unit length along its own Z that the gun stretches
// to its target and owns.
inline void arm_with_beam(rts_object_c* o, rts_species_c* side, float range, float field = 6.2831855f)
{
    auto* beam = new rts_object_c("beam", nullptr, side);
    beam->class_flags = OBJECT_LASER;
    beam->armor = 1.0f;
    bounds_c unit;
    unit.minimum = CVector3(-0.2f, -0.2f, 0.0f);
    unit.maximum = CVector3(0.2f, 0.2f, 1.0f);
    beam->set_bounding_box(unit);
    o->get_behaviour()->add_gun("gun", "LASER_GUN", 0.0f, CVector3(), CVector3(0, 0, 1), field, range, 0.0f, 0.0f, 0.0f,
                                0.0f, beam, o, 0.0f);
}

class SimulationWorld {
public:
    SimulationWorld()
    {
        simulation::register_world_maker();
        environment = std::make_unique<rts_environment_c>("E", nullptr, &renderer, nullptr, nullptr);
        world = rts_simulation_world_of(environment.get());
    }
    ~SimulationWorld()
    {
        environment.reset(); // releases the objects it holds
        for (rts_object_c* o : loose_)
            o->release();
        world_simulation::register_world_maker(nullptr);
    }
    SimulationWorld(const SimulationWorld&) = delete;
    SimulationWorld& operator=(const SimulationWorld&) = delete;

    // A kind of object: instances share it as their prototype.
    // With a priority other than 0 the kind gets an object class of that priority.
    rts_object_c* kind(const char* name, const char* formation = "", uint32_t flags = 0, float radius = 2.0f,
                       rts_species_c* side = nullptr, float priority = 0.0f)
    {
        rts_object_class_c* object_class = nullptr;
        if (priority != 0.0f) {
            classes_.push_back(
                std::make_unique<rts_object_class_c>("class", nullptr, nullptr, nullptr, nullptr, nullptr));
            classes_.back()->priority = priority;
            object_class = classes_.back().get();
        }
        kinds_.push_back(std::make_unique<rts_object_c>(name, nullptr, side, object_class));
        rts_object_c* p = kinds_.back().get();
        p->formation = formation;
        p->class_flags = flags;
        p->radius = radius;
        return p;
    }
    // An instance of the kind at the point, named `name`; with `in_environment` the environment holds it.
    rts_object_c* make(rts_object_c* kind_of, const char* name, const CVector3& at, bool in_environment = false)
    {
        rts_object_c* o = kind_of->clone();
        o->name = name;
        place(o, at);
        if (in_environment)
            environment->add_object(o);
        else
            loose_.push_back(o);
        return o;
    }
    static void place(rts_object_c* o, const CVector3& at)
    {
        o->position = at;
        o->get_body()->set_position(at);
        o->get_body()->set_goal_point(at);
    }
    RecordingRenderer renderer;
    std::unique_ptr<rts_environment_c> environment;
    rts_simulation_world_c* world = nullptr;

private:
    std::vector<std::unique_ptr<rts_object_class_c>> classes_;
    std::vector<std::unique_ptr<rts_object_c>> kinds_;
    std::vector<rts_object_c*> loose_;
};

// Names of the objects of a list, "[a b c]".
inline std::string names(const rts_object_list_t& list)
{
    std::string s = "[";
    for (const rts_object_node_t* n = list.GetHeadNode(); n != list.GetSentinel(); n = n->next)
        s += (n == list.GetHeadNode() ? "" : " ") + std::string(n->element ? n->element->name.c_str() : "null");
    return s + "]";
}

inline rts_object_list_t list_of(std::initializer_list<rts_object_c*> objects)
{
    rts_object_list_t list;
    for (rts_object_c* o : objects)
        list.AddElement(R<rts_object_c>(o));
    return list;
}

// The groups of the world as "formation[members] leader" lines.
inline std::vector<std::string> group_lines(const rts_simulation_world_c& world)
{
    std::vector<std::string> lines;
    for (const CListNode<rts_group_c>* n = world.groups().GetHeadNode(); n != world.groups().GetSentinel(); n = n->next)
        lines.push_back(std::string(n->element->formation.c_str()) + names(n->element->members) + " " +
                        (n->element->leader ? n->element->leader->name.c_str() : "-"));
    return lines;
}

// The world's savegame words.
inline std::string exact_words_of(const rts_simulation_world_c& world)
{
    std::string text;
    rts_exact_writer_c out(text);
    world.write_exact(out);
    return text;
}

// Reads the savegame words `text` into `world`, an object id standing for the object `by_id` gives it.
inline bool read_exact_words(rts_simulation_world_c& world, const std::string& text,
                             const std::map<uint32_t, rts_object_c*>& by_id)
{
    std::vector<std::string> words;
    std::istringstream split(text);
    for (std::string word; split >> word;)
        words.push_back(word);
    rts_exact_reader_c in(words, [&by_id](uint32_t id) {
        const auto found = by_id.find(id);
        return found != by_id.end() ? found->second : nullptr;
    });
    return world.read_exact(in);
}

} // namespace brktest
