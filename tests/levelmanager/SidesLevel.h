#pragma once
// A level for the interface, research and build-hierarchy callbacks: sides "Green" and "Amber" (classes
// Fighter, priority 1: the armed "s5" and "Dart"; Destroyer, priority 2: the armed Lancer; Base,
// priority 5: the factory Works, the builder Crane, the harvester Miner and a Tower; thirteen invention
// classes, each with one invention "Idea"), "Grey" (only the class Base) and "Plain" (only a class
// Hulls); level prototype "Rock"; environments "Field" (with a scene and camera) and "Yard"; a command
// hook that logs every order. Objects are placed from the test; the mission script is given per case.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "app/startup/Startup.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "levelmanager/LevelManager.h"
#include "levelmanager/ObjectPlacement.h"
#include "script/ScriptCompound.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/levelmanager/LevelManagerTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/world/WorldTestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/ObjectClass.h"
#include "world/objects/Species.h"

namespace lmtest {

// The invention classes of Green and Amber.
inline const char* const kInventionClasses[] = {"Harvest", "Harvester", "Mothership", "Power", "Production",
                                                "Sell",    "Shield",    "Spark",      "Blast", "Chaos",
                                                "Shock",   "Nullify",   "Outburst"};

class SidesLevel {
public:
    SidesLevel()
    {
        startup::register_all();
        std::string species = "SPECIES\nRetailRatio 0.5\nRepairRatio 0.5\nAddObjectClass Fighter fighter.cls\n"
                              "AddObjectClass Destroyer destroyer.cls\nAddObjectClass Base base.cls\n";
        for (const char* name : kInventionClasses)
            species += std::string("AddInventionClass ") + name + " idea.icl\n";
        files.Add("green.spc", Crlf(species));
        files.Add("grey.spc", Crlf("SPECIES\nAddObjectClass Base base.cls\n"));
        files.Add("plain.spc", Crlf("SPECIES\nAddObjectClass Hulls hulls.cls\n"));
        files.Add("idea.icl", Crlf("INVENTION_CLASS\nAddInvention Idea idea.inv\n"));
        files.Add("idea.inv", Crlf("INVENTION\nCost 10\n"));
        files.Add("fighter.cls", Crlf("OBJECT_CLASS\nPriority 1\nAddObject s5 armed.obj\nAddObject Dart armed.obj\n"));
        files.Add("destroyer.cls", Crlf("OBJECT_CLASS\nPriority 2\nAddObject Lancer armed.obj\n"));
        files.Add("base.cls", Crlf("OBJECT_CLASS\nPriority 5\nAddObject Works works.obj\nAddObject Crane crane.obj\n"
                                   "AddObject Miner miner.obj\nAddObject Tower tower.obj\n"));
        files.Add("hulls.cls", Crlf("OBJECT_CLASS\nAddObject Hull tower.obj\n"));
        files.Add("armed.obj", Crlf("OBJECT\nMilitary 1\nKamikaze 1\nLinearVelocity 20\nCost 10\n"));
        files.Add("works.obj", Crlf("OBJECT\nFactory 1\nSellable 1\nRepairable 1\nCost 50\n"));
        files.Add("crane.obj", Crlf("OBJECT\nBuilder 1\nCost 20\n"));
        files.Add("miner.obj", Crlf("OBJECT\nHarvester 1\nCost 10\n"));
        files.Add("tower.obj", Crlf("OBJECT\nCost 5\n"));
        files.Add("rock.obj", Crlf("OBJECT\nResource FERRUM\n"));
        files.Add("space.env", Crlf("ENVIRONMENT\n"));
        for (const char* line : {"AddSpecies Green green.spc", "AddSpecies Amber green.spc", "AddSpecies Grey grey.spc",
                                 "AddSpecies Plain plain.spc", "AddObject Rock rock.obj",
                                 "AddEnvironment Field space.env", "AddEnvironment Yard space.env"})
            EXPECT_TRUE(level.execute_command(line)) << line;
        renderer.set_screen_size(800, 600);
        for (const char* name : {"Field", "Yard"}) {
            auto* scene = new scene_c("S", &renderer);
            scene->far_clip_plane = 20000.0f;
            scene->add_camera(new camera_c("C"));
            Env(name)->set_scene(scene);
        }
    }

    // One object to place: "Side/Class/Type" (or a level prototype's name), its name and position.
    struct Row {
        const char* kind;
        const char* name;
        CVector3 position{};
    };

    // Places the objects so that the environment's list holds them in the order given (ordinary
    // objects go in at the head).
    void Populate(const char* environment, std::initializer_list<Row> rows)
    {
        const Row* begin = rows.begin();
        for (const Row* r = rows.end(); r != begin;) {
            --r;
            Place(environment, *r);
        }
    }

    rts_object_c* Place(const char* environment, const Row& row, const CVector3& velocity = CVector3())
    {
        rts_object_c* prototype = nullptr;
        const std::string kind = row.kind;
        const auto a = kind.find('/');
        if (a == std::string::npos) {
            prototype = level.find_object(row.kind);
        } else {
            const auto b = kind.find('/', a + 1);
            prototype = level.find_species(kind.substr(0, a).c_str())
                            ->find_object_class(kind.substr(a + 1, b - a - 1).c_str())
                            ->find_object(kind.substr(b + 1).c_str());
        }
        rts_object_c* object = prototype->clone();
        object->name = row.name;
        LaunchObject(*object, Env(environment), row.position, CVector3(), velocity, CVector3());
        Env(environment)->add_object(object);
        return object;
    }

    // Makes the level's manager over "declarations" and "void run(){ body }".
    CScriptLevelManager& Script(const std::string& declarations, const std::string& body)
    {
        files.Add("sides.sss", Crlf(declarations + "void run(){ " + body + " }\n"));
        EXPECT_TRUE(level.execute_command("LevelManager sides.sss"));
        return Manager();
    }

    // Runs "run" with a clean order log.
    void Run()
    {
        hook.log.clear();
        Manager().GetScript().CallProcedure(CStr("run"));
    }

    CScriptLevelManager& Manager() { return *dynamic_cast<CScriptLevelManager*>(level.get_level_manager()); }
    CScriptCompound* Global(const char* name) { return Manager().GetScript().GetProgram()->FindGlobal(name); }
    float Float(const char* name) { return Global(name)->F(); }
    int32_t Long(const char* name) { return Global(name)->L(); }
    std::string Str(const char* name) { return Global(name)->S().c_str(); }
    rts_environment_c* Env(const char* name) { return level.find_environment(name); }
    rts_species_c* Side(const char* name) { return level.find_species(name); }
    rts_object_c* Object(const char* environment, const char* name) { return Env(environment)->find_object(name); }
    rts_object_c* Prototype(const char* side, const char* objectClass, const char* type)
    {
        return Side(side)->find_object_class(objectClass)->find_object(type);
    }

    CMemoryFileProvider files;
    brktest::RecordingRenderer renderer;
    brktest::RecordingAudioDevice audio;
    brktest::CommandLogHook hook;
    rts_layout_c level{"Sides", &renderer, &audio, &hook, nullptr, nullptr, ""};
};

} // namespace lmtest
