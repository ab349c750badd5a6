#pragma once
// A small level for the level-manager tests: a side "Blue" with a class "Ships" (a military scout, a
// factory that builds it, a portal), level prototypes "Rock" and "Gate", two environments "Deep" and
// "Near", and the mission script given to each test, all held by a memory provider.

#include "tests/support/CrlfText.h"
#include <gtest/gtest.h>

#include <string>

#include "app/startup/Startup.h"
#include "base/filesystem/MemoryFileProvider.h"
#include "levelmanager/LevelManager.h"
#include "script/ScriptCompound.h"
#include "tests/audio/fakes/RecordingAudio.h"
#include "tests/engine/fakes/RecordingRenderer.h"
#include "tests/support/TestSupport.h"
#include "world/environment/Environment.h"
#include "world/level/Layout.h"
#include "world/objects/Species.h"

namespace lmtest {

using brktest::Crlf;

class LevelFixture : public ::testing::Test {
protected:
    LevelFixture()
    {
        startup::register_all();
        files.Add("blue\\blue.spc", Crlf("SPECIES\nAddCharacter Pilot pilot.chr\nAddObjectClass Ships ships.cls\n"));
        files.Add("blue\\pilot.chr", Crlf("CHARACTER\nAddSpeech Hello \"Ready when you are, commander.\"\n"));
        files.Add(
            "blue\\ships.cls",
            Crlf("OBJECT_CLASS\nAddObject Scout scout.obj\nAddObject Yard yard.obj\nAddObject Tower tower.obj\n"));
        files.Add("blue\\scout.obj", Crlf("OBJECT\nMilitary 1\nCost 10\nLinearVelocity 20\n"));
        files.Add("blue\\yard.obj", Crlf("OBJECT\nFactory 1\nCost 50\n"));
        files.Add("blue\\tower.obj", Crlf("OBJECT\nCost 5\n"));
        files.Add("rock.obj", Crlf("OBJECT\nResource FERRUM\n"));
        files.Add("gate.obj", Crlf("OBJECT\nPortal 1\nPortalRadius 10\n"));
        files.Add("space.env", Crlf("ENVIRONMENT\n"));
        for (const char* line :
             {"AddSpecies Blue blue\\blue.spc", "AddSpecies Red blue\\blue.spc", "AddObject Rock rock.obj",
              "AddObject Gate gate.obj", "AddEnvironment Deep space.env", "AddEnvironment Near space.env"})
            EXPECT_TRUE(level.execute_command(line)) << line;
    }

    // Makes the level's manager over this script (as the LAYOUT command does).
    CScriptLevelManager& Script(const std::string& source, const char* path = "mission.sss")
    {
        files.Add(path, Crlf(source));
        EXPECT_TRUE(level.execute_command((std::string("LevelManager ") + path).c_str()));
        auto* manager = dynamic_cast<CScriptLevelManager*>(level.get_level_manager());
        EXPECT_NE(manager, nullptr);
        return *manager;
    }

    // Runs a script procedure without arguments.
    void Run(const char* procedure)
    {
        auto* manager = dynamic_cast<CScriptLevelManager*>(level.get_level_manager());
        ASSERT_NE(manager, nullptr);
        manager->GetScript().CallProcedure(CStr(procedure));
    }

    CScriptCompound* Global(const char* name)
    {
        auto* manager = dynamic_cast<CScriptLevelManager*>(level.get_level_manager());
        return manager->GetScript().GetProgram()->FindGlobal(name);
    }

    // Frames of 0.05 s until the level clock passes `until` or the level ends.
    void RunUntil(double until)
    {
        while (level.get_level_clock() <= until && !level.has_ended()) {
            const float step = first_ ? 0.0f : 0.05f;
            first_ = false;
            time_ += step;
            if (level.update(time_, step))
                level.render(time_, step, 0.0f);
        }
    }

    rts_environment_c* Env(const char* name) { return level.find_environment(name); }
    rts_species_c* Side(const char* name) { return level.find_species(name); }

    CMemoryFileProvider files;
    brktest::RecordingRenderer renderer;
    brktest::RecordingAudioDevice audio;
    rts_layout_c level{"Test", &renderer, &audio, nullptr, nullptr, nullptr, ""};
    float time_ = 0.0f;
    bool first_ = true;
};

} // namespace lmtest
