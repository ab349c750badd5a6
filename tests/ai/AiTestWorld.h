#pragma once
// A level of the AI tests' own, built in memory: sides "VAV2", "Stone", "Davozad" and "Enemy" (each with
// every object class and unit of the three playing sides, each unit costing 100), environments "Field"
// and "Moon", a rock of ferrum among the level's own objects, and a host's command hook that logs every
// order and object command. The world simulation is the recording one. Every factory prototype offers
// every prototype of its side.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ai/ComputerOpponent.h"
#include "app/startup/Startup.h"
#include "base/filesystem/FileShell.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "levelmanager/LevelManager.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "tests/world/WorldTestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"

namespace brktest {

struct ai_unit_t {
    const char* type;
    const char* object_class;
    const char* flags; // object file lines
};

inline const std::vector<ai_unit_t>& ai_units()
{
    static const std::vector<ai_unit_t> units = {
        {"Headquarters", "Base", "Factory 1\n"},
        {"Factor", "Base", "Factory 1\n"},
        {"Collapsar", "Base", "Factory 1\n"},
        {"Hery", "Harvester", "Harvester 1\nSellable 1\n"},
        {"Drain", "Harvester", "Harvester 1\nSellable 1\n"},
        {"Hoover", "Harvester", "Harvester 1\nSellable 1\n"},
        {"Rocky", "Builder", "Builder 1\n"},
        {"Cruncher", "Builder", "Builder 1\n"},
        {"Hi-Tech", "Factory", "Factory 1\n"},
        {"Metro", "Factory", "Factory 1\n"},
        {"Reflector", "Laboratory", ""},
        {"Flat", "Power Station", "PowerSupply 50\n"},
        {"Tytanus", "Power Station", "PowerSupply 50\n"},
        {"Tyonfus", "Transporter", "Transporter 1\n"},
        {"S5", "Fighter", "Military 1\nRepairable 1\n"},
        {"S3", "Fighter", "Military 1\nRepairable 1\n"},
        {"Gabel", "Fighter", "Military 1\n"},
        {"En", "Fighter", "Military 1\n"},
        {"Mitri", "Fighter", "Military 1\n"},
        {"Worm", "Fighter", "Military 1\n"},
        {"Coulus", "Fighter", "Military 1\n"},
        {"Ceylon", "Fighter", "Military 1\n"},
        {"Turret", "Defender", "Military 1\nRepairable 1\nStationary 1\n"},
        {"Tracer", "Defender", "Military 1\nRepairable 1\n"},
        {"Buzzer", "Defender", "Military 1\n"},
        {"Drippin", "Defender", "Military 1\n"},
        {"Squeezer", "Defender", "Military 1\n"},
        {"Vexe", "Defender", "Military 1\n"},
        {"Dubbler", "Destroyer", "Military 1\n"},
        {"Army Unit", "Destroyer", "Military 1\n"},
        {"Dailin", "Destroyer", "Military 1\n"},
        {"Sconer", "Destroyer", "Military 1\n"},
        {"Lab", "Destroyer", "Military 1\n"},
    };
    return units;
}

class AiTestWorld {
public:
    // `maker`, when given, makes the sides' opponents in place of the program's.
    explicit AiTestWorld(const std::vector<std::string>& sides = {"VAV2", "Stone", "Davozad", "Enemy"},
                         ai_maker_fn maker = nullptr)
    {
        startup::register_all();
        if (maker != nullptr)
            world_hooks::register_ai_maker(maker);
        std::map<std::string, std::string> classes;
        for (const ai_unit_t& u : ai_units()) {
            const std::string file = file_of(u.type) + ".obj";
            files.Add(file.c_str(), (std::string("OBJECT\nCost 100\n") + u.flags).c_str());
            classes[u.object_class] += std::string("AddObject \"") + u.type + "\" " + file + "\n";
        }
        std::string species = "SPECIES\n";
        for (const auto& [name, body] : classes) {
            const std::string file = file_of(name) + ".cls";
            files.Add(file.c_str(), ("OBJECT_CLASS\n" + body).c_str());
            species += "AddObjectClass \"" + name + "\" " + file + "\n";
        }
        files.Add("side.spc", species.c_str());
        files.Add("rock.obj", "OBJECT\nResource FERRUM\n");
        files.Add("plain.env", "ENVIRONMENT\n");
        FileShell::SetCurrentDirectory("\\");
        level = std::make_unique<rts_layout_c>("L", &renderer, &audio, &hook, nullptr, nullptr, "");
        for (const std::string& s : sides)
            EXPECT_TRUE(level->execute_command(("AddSpecies " + s + " side.spc").c_str()));
        EXPECT_TRUE(level->execute_command("AddObject Rock rock.obj"));
        EXPECT_TRUE(level->execute_command("AddEnvironment Field plain.env"));
        EXPECT_TRUE(level->execute_command("AddEnvironment Moon plain.env"));
        for (const auto& s : level->species()) {
            std::vector<rts_object_c*> all;
            for (const auto& c : s->object_classes())
                for (rts_object_c* p = c->get_head(); p != nullptr; p = p->get_next())
                    all.push_back(p);
            for (rts_object_c* p : all)
                if (p->has_class(OBJECT_BUILDER | OBJECT_FACTORY))
                    p->product_templates() = all;
        }
    }
    ~AiTestWorld()
    {
        level.reset();
        world_hooks::register_ai_maker(nullptr);
    }

    // Makes the level's manager over this mission script and runs its procedure "run".
    void run_script(const std::string& source)
    {
        std::string text;
        for (char c : source) {
            if (c == '\n')
                text += '\r';
            text += c;
        }
        files.Add("mission.sss", text.c_str());
        ASSERT_TRUE(level->execute_command("LevelManager mission.sss"));
        auto* manager = dynamic_cast<CScriptLevelManager*>(level->get_level_manager());
        ASSERT_NE(manager, nullptr);
        manager->GetScript().CallProcedure(CStr("run"));
    }

    static std::string file_of(std::string name)
    {
        for (char& c : name)
            if (c == ' ' || c == '\'')
                c = '_';
        return name;
    }

    rts_species_c* side(const char* name) const { return level->find_species(name); }
    rts_environment_c* env(const char* name = "Field") const { return level->find_environment(name); }
    cAIOpponent* ai(const char* name) const { return computer_opponent::of(side(name)); }

    rts_object_c* prototype(const char* side_name, const char* type) const
    {
        for (const ai_unit_t& u : ai_units())
            if (std::string(u.type) == type)
                return side(side_name)->find_object_class(u.object_class)->find_object(type);
        ADD_FAILURE() << "no unit " << type;
        return nullptr;
    }

    // A unit of the side standing in the environment.
    rts_object_c* place(const char* side_name, const char* type, const CVector3& at = {},
                        const char* env_name = "Field")
    {
        rts_object_c* o = prototype(side_name, type)->clone();
        env(env_name)->add_object(o);
        o->position = at;
        return o;
    }
    rts_object_c* place_rock(const char* env_name = "Field")
    {
        rts_object_c* o = level->find_object("Rock")->clone();
        env(env_name)->add_object(o);
        return o;
    }

    // Makes the opponent's data and switches it on with its funds snapshot taken.
    cAIOpponent* start(const char* side_name, double fund = 1000.0)
    {
        side(side_name)->set_fund(fund);
        cAIOpponent* a = ai(side_name);
        a->CreateEnvData();
        a->Init();
        a->GetBudget()->Refresh();
        return a;
    }

    // The queue names of a factory.
    static std::vector<std::string> queue_of(const rts_object_c* factory)
    {
        rts_object_state_t record;
        factory->save_state(record);
        std::vector<std::string> names;
        for (const CStr& n : record.queue_names)
            names.emplace_back(n.c_str());
        return names;
    }

    // The production that the world does not run yet: every queued unit of the environment stands up at
    // once, under its queued name, and leaves the queue.
    void finish_production(const char* env_name = "Field")
    {
        std::vector<rts_object_c*> factories;
        for (rts_object_c* o = env(env_name)->get_head(); o != nullptr; o = o->get_next())
            if (!o->get_queue_prototypes().empty())
                factories.push_back(o);
        for (rts_object_c* f : factories) {
            while (!f->get_queue_prototypes().empty()) {
                rts_object_c* product = f->get_queue_prototypes().front();
                const std::string name = queue_of(f).front();
                f->cancel_build(product, false);
                rts_object_c* o = product->clone();
                env(env_name)->add_object(o);
                o->name = name.c_str();
            }
        }
    }

    // The tasks of an environment as "name weight state" lines, in list order.
    static std::vector<std::string> tasks_of(cAIEnvData* data)
    {
        std::vector<std::string> lines;
        for (auto* n = data->tasks().tasks().GetHead(); n != nullptr; n = n->next)
            lines.push_back(std::string(n->element->GetName().c_str()) + " " + num(n->element->GetWeight()) + " " +
                            num(n->element->GetState()));
        return lines;
    }

    CMemoryFileProvider files;
    ErrorCapture warnings;
    RecordingRenderer renderer;
    RecordingAudioDevice audio;
    CommandLogHook hook;
    RecordingWorldScope worlds;
    std::unique_ptr<rts_layout_c> level;
};

} // namespace brktest
