#pragma once
// A level of the order callbacks' own: sides "Red" and "Blue" (classes Fleet, priority 2: an armed
// Fighter and an unarmed Hauler; Base, priority 5: Station and Relay; Junk, priority 1: Crate), level
// prototypes "Rock", "Dart" (a missile) and "Gate" (a portal), environments "Field" and "Yard" of
// radius 10000, and a host's command hook that logs every order with its issued-locally flag. Objects
// are placed from the test; the mission script is given per case.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "app/startup/Startup.h"
#include "base/filesystem/MemoryFileProvider.h"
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

// Every external of the order, geometry and group callbacks, as the table declares them.
inline const char* kOrderDeclarations =
    "external void MoveObject(string o, string e, float x, float y, float z);\n"
    "external void AttackForEnvironment(string t, string type, string cls, string side);\n"
    "external void TeleportToEnvirnoment(string p, string type, string cls, string side);\n"
    "external void SetObjectsMinMaxNewTarget(string e, string prefix, long min, long max, float range);\n"
    "external void SetObjectTactics(string e, string o, long t);\n"
    "external void MoveObjectToPointOnSphere(string e, string o, float cx, float cy, float cz, float r);\n"
    "external void MoveObjectToOther(string e, string o, string other, float d);\n"
    "external void CalculatePointOnSphere(float r, float cx, float cy, float cz, float px, float py, float pz, "
    "float qx, float qy, float qz, float& x, float& y, float& z);\n"
    "external void CalculateEndPoint(float r, float px, float py, float pz, float qx, float qy, float qz, "
    "float& x, float& y, float& z);\n"
    "external void DirToAlpha(float& x, float& y, float& z);\n"
    "external void AlphaToDir(float& a, float& b, float& c);\n"
    "external void MoveObjectsMinMax(string e, string prefix, long min, long max, float x, float y, float z);\n"
    "external void AttackObjectsMinMax(string e, string prefix, long min, long max, string t, string ts);\n"
    "external void MovObjectsInFormation(string e, string leader, string prefix, float x, float y, float z);\n"
    "external void GuardUnitsByPrefix(string e, string guarded, string guard);\n"
    "external void RemoveObjectsOutOfSphere(string e, string prefix, float r);\n"
    "external void AttackInEnv(string e, string a, string t);\n"
    "external void Attack(string a, string t);\n"
    "external void AttackMinImportantObjectFromSpecies(string s, string a);\n"
    "external void AttackObjByType(string s, string type, string a);\n"
    "external long HasStoped(string e, string o);\n"
    "float x; float y; float z; long answer; float big; float nan;\n";

class OrderLevel {
public:
    OrderLevel()
    {
        startup::register_all();
        files.Add("red.spc", Crlf("SPECIES\nAddObjectClass Fleet fleet.cls\nAddObjectClass Base base.cls\n"
                                  "AddObjectClass Junk junk.cls\n"));
        files.Add("fleet.cls",
                  Crlf("OBJECT_CLASS\nPriority 2\nAddObject Fighter fighter.obj\nAddObject Hauler hauler.obj\n"));
        files.Add("base.cls",
                  Crlf("OBJECT_CLASS\nPriority 5\nAddObject Station station.obj\nAddObject Relay station.obj\n"));
        files.Add("junk.cls", Crlf("OBJECT_CLASS\nPriority 1\nAddObject Crate station.obj\n"));
        files.Add("fighter.obj", Crlf("OBJECT\nMilitary 1\nKamikaze 1\nLinearVelocity 20\n"));
        files.Add("hauler.obj", Crlf("OBJECT\nLinearVelocity 20\n"));
        files.Add("station.obj", Crlf("OBJECT\nCost 5\n"));
        files.Add("rock.obj", Crlf("OBJECT\nResource FERRUM\n"));
        files.Add("dart.obj", Crlf("OBJECT\nMissile 1\n"));
        files.Add("gate.obj", Crlf("OBJECT\nPortal 1\nPortalRadius 10\n"));
        files.Add("space.env", Crlf("ENVIRONMENT\n"));
        for (const char* line :
             {"AddSpecies Red red.spc", "AddSpecies Blue red.spc", "AddObject Rock rock.obj", "AddObject Dart dart.obj",
              "AddObject Gate gate.obj", "AddEnvironment Field space.env", "AddEnvironment Yard space.env"})
            EXPECT_TRUE(level.execute_command(line)) << line;
        for (const char* name : {"Field", "Yard"}) {
            auto* scene = new scene_c("S", &renderer);
            scene->far_clip_plane = 20000.0f;
            level.find_environment(name)->set_scene(scene);
        }
    }

    // One object to place: "Side/Class/Type" (or a level prototype's name), its name and position.
    struct Row {
        const char* kind;
        const char* name;
        CVector3 position{};
    };

    // Places the objects so that the environment's list holds them in the order given (ordinary
    // objects go in at the head, projectiles at the tail).
    void Populate(const char* environment, std::initializer_list<Row> rows)
    {
        const Row* begin = rows.begin();
        for (const Row* r = rows.end(); r != begin;) {
            --r;
            Place(environment, *r);
        }
    }

    rts_object_c* Place(const char* environment, const Row& row)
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
        LaunchObject(*object, Env(environment), row.position, CVector3(), CVector3(), CVector3());
        Env(environment)->add_object(object);
        return object;
    }

    // Makes the level's manager over the declarations and "void run(){ body }".
    CScriptLevelManager& Script(const std::string& body, const std::string& more = "")
    {
        files.Add("orders.sss", Crlf(std::string(kOrderDeclarations) + more + "void run(){ " + body + " }\n"));
        EXPECT_TRUE(level.execute_command("LevelManager orders.sss"));
        return *dynamic_cast<CScriptLevelManager*>(level.get_level_manager());
    }

    // Runs "run" with a clean order log.
    void Run()
    {
        hook.log.clear();
        Manager().GetScript().CallProcedure(CStr("run"));
    }
    // Script() and Run().
    void Call(const std::string& body)
    {
        Script(body);
        Run();
    }

    CScriptLevelManager& Manager() { return *dynamic_cast<CScriptLevelManager*>(level.get_level_manager()); }
    float Float(const char* name) { return Manager().GetScript().GetProgram()->FindGlobal(name)->F(); }
    int32_t Long(const char* name) { return Manager().GetScript().GetProgram()->FindGlobal(name)->L(); }
    rts_environment_c* Env(const char* name) { return level.find_environment(name); }
    rts_object_c* Object(const char* environment, const char* name) { return Env(environment)->find_object(name); }

    CMemoryFileProvider files;
    brktest::RecordingRenderer renderer;
    brktest::RecordingAudioDevice audio;
    brktest::CommandLogHook hook;
    rts_layout_c level{"Orders", &renderer, &audio, &hook, nullptr, nullptr, ""};
};

} // namespace lmtest
