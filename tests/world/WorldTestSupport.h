/*
 * Test doubles for the world tests that record what the code under test does to them as text lines
 * in an event_log_t. Windows, world simulations and command hooks each keep their own log. The
 * level manager keeps its log and its queue of Idle answers in function-local statics, so every
 * instance shares them, and LevelManagerScope resets both and registers the maker.
 * RecordingWorldScope registers the world maker in the same way, and each registration is undone
 * with null when the scope ends. The helpers num, names and vec build the text of these lines so
 * that tests can compare them exactly.
 */
#pragma once
// Fakes shared by the world tests: a window that logs what it receives, a level manager that logs its
// calls, a world simulation and a command hook that log the orders they get, and an object that logs
// its ticks.

#include <cstdio>
#include <string>
#include <vector>

#include "base/filesystem/MemoryFileProvider.h"
#include "world/environment/WorldSimulation.h"
#include "world/hooks/GameHooks.h"
#include "world/hooks/NetCommandFront.h"
#include "world/objects/Object.h"
#include "world/window/Window.h"

namespace brktest {

using event_log_t = std::vector<std::string>;

// The %g format drops trailing zeros: 0.5 gives "0.5", 1.0 gives "1", and bools passed in give "0"
// or "1".
inline std::string num(double v)
{
    char b[64];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// A window that logs "name.event" lines and answers what it is told.
class LoggingWindow : public rts_window_c {
public:
    // With consume set, every input handler answers false, which tells a window list the event was
    // used; update's answer is set separately through update_answer.
    LoggingWindow(const char* name, event_log_t* log, bool consume = false)
        : rts_window_c(name), log_(log), consume_(consume)
    {}
    // The delete line lets tests see the order in which a list destroys its members.
    ~LoggingWindow() override { note("delete"); }

    // The line is logged before the base call, so it appears even if the base changes state.
    void activate() override
    {
        note("activate");
        rts_window_c::activate();
    }
    void deactivate() override
    {
        note("deactivate");
        rts_window_c::deactivate();
    }
    // The base update is not called; the answer comes from update_answer alone.
    bool update(float time, float dt) override
    {
        note("update");
        return update_answer;
    }
    void render(float time, float dt, float curtain) override { note("render(" + num(curtain) + ")"); }
    bool mouse_move(float x, float y, float dx, float dy) override { return answer("mouse_move"); }
    bool mouse_wheel(float delta) override { return answer("mouse_wheel"); }
    bool left_button_click() override { return answer("left_button_click"); }
    bool right_button_down() override { return answer("right_button_down"); }
    bool key_down(uint32_t code) override { return answer("key_down"); }
    bool key_hit(uint32_t code) override { return answer("key_hit"); }
    bool key_char(uint32_t code) override { return answer("key_char"); }
    uint32_t count_faces() override { return faces; }
    uint32_t count_visible_faces() override { return visible_faces; }

    bool update_answer = true;
    uint32_t faces = 0;
    uint32_t visible_faces = 0;

private:
    // A null log makes the window silent.
    void note(const std::string& what)
    {
        if (log_ != nullptr)
            log_->push_back(std::string(get_name().c_str()) + "." + what);
    }
    // The event is logged whether or not it is consumed, so the log shows every member the event
    // reached.
    bool answer(const std::string& what)
    {
        note(what);
        return !consume_;
    }
    event_log_t* log_;
    bool consume_;
};

// A level manager that logs its calls; Idle answers from a queue (0 when empty).
class LoggingLevelManager : public CLevelManager {
public:
    explicit LoggingLevelManager(std::string script) : script_(std::move(script)) { log().push_back(script_ + ".new"); }
    ~LoggingLevelManager() override { log().push_back(script_ + ".delete"); }
    void Init() override { log().push_back(script_ + ".Init"); }
    void Done() override { log().push_back(script_ + ".Done"); }
    // The answers queue is first in, first out and shared by every logging manager; once it is
    // empty, Idle returns 0.
    int32_t Idle(float time, float step) override
    {
        log().push_back(script_ + ".Idle(" + num(time) + ")");
        int32_t a = 0;
        if (!answers().empty()) {
            a = answers().front();
            answers().erase(answers().begin());
        }
        return a;
    }
    // Save writes one value and logs nothing, unlike Load.
    void Save(std::vector<float>& values) override { values.push_back(42.0f); }
    void Load(const std::vector<float>& values) override { log().push_back(script_ + ".Load"); }

    static event_log_t& log()
    {
        static event_log_t l;
        return l;
    }
    // What the next Idle calls of any level manager answer.
    static std::vector<int32_t>& answers()
    {
        static std::vector<int32_t> a;
        return a;
    }
    // The maker ignores the layout, command front and catalogue and names the manager after the
    // script, so the log lines read "<script>.new", "<script>.Init" and so on.
    static CLevelManager* make(rts_layout_c*, const char* script, CNetCommandFront*, CSavegameCatalogue*)
    {
        return new LoggingLevelManager(script);
    }

private:
    std::string script_;
};

// Registers the logging level manager while it lives, with an empty log.
struct LevelManagerScope {
    // Clearing before registering makes each test start with an empty log and an empty answer
    // queue, since the statics outlive every test.
    LevelManagerScope()
    {
        LoggingLevelManager::log().clear();
        LoggingLevelManager::answers().clear();
        world_hooks::register_level_manager_maker(&LoggingLevelManager::make);
    }
    ~LevelManagerScope() { world_hooks::register_level_manager_maker(nullptr); }
};

// Labels of objects in logs: their names.
inline std::string names(const rts_object_array_t& objects)
{
    // Null entries print as "null": objects A, null and B give "[A null B]", and an empty array
    // gives "[]".
    std::string s = "[";
    for (std::size_t i = 0; i < objects.size(); ++i)
        s += (i ? " " : "") + std::string(objects[i] ? objects[i]->name.c_str() : "null");
    return s + "]";
}
inline std::string vec(const CVector3& v) { return "(" + num(v.x) + " " + num(v.y) + " " + num(v.z) + ")"; }

// The world simulation as a log of its entry points.
class RecordingWorld : public rts_world_c {
public:
    // The parts are joined with no separators: moving [A] to (1 2 3) with flag 0 and move_only
    // true logs "move_group[A](1 2 3)01".
    void move_group(const rts_object_array_t& o, const CVector3& d, rts_environment_c*, int flag,
                    bool move_only) override
    {
        log.push_back("move_group" + names(o) + vec(d) + num(flag) + num(move_only));
    }
    void dock_object(rts_object_c* o, rts_object_c* t, rts_environment_c*) override
    {
        log.push_back("dock_object " + std::string(o->name.c_str()) + " " + t->name.c_str());
    }
    void attack_group_to_group(const rts_object_array_t& a, const rts_object_array_t& t, rts_environment_c*,
                               bool only) override
    {
        log.push_back("attack" + names(a) + names(t) + num(only));
    }
    void harvest(const rts_object_array_t& h, const rts_object_array_t& t, rts_environment_c*) override
    {
        log.push_back("harvest" + names(h) + names(t));
    }
    void teleport_objects(const rts_object_array_t& o, rts_object_c* p, rts_environment_c*) override
    {
        log.push_back("teleport" + names(o) + " " + p->name.c_str());
    }
    void stop_command(const rts_object_array_t& o, rts_environment_c*) override { log.push_back("stop" + names(o)); }
    void remove_object(rts_object_c* o) override { log.push_back("remove " + std::string(o->name.c_str())); }
    // Ticks are only counted, not logged.
    void update(rts_environment_c*, float time, float) override { ++updates; }

    event_log_t log;
    int updates = 0;

    // last() points at the most recent world made; the caller of the maker gets the same pointer.
    static rts_world_c* make(rts_environment_c*)
    {
        last() = new RecordingWorld();
        return last();
    }
    static RecordingWorld*& last()
    {
        static RecordingWorld* w = nullptr;
        return w;
    }
};

struct RecordingWorldScope {
    RecordingWorldScope() { world_simulation::register_world_maker(&RecordingWorld::make); }
    ~RecordingWorldScope() { world_simulation::register_world_maker(nullptr); }
};

// A command hook in one of the four situations of a machine.
enum class hook_mode_e { host, client };

class RecordingHook : public CNetCommandFront {
public:
    explicit RecordingHook(hook_mode_e mode) : mode_(mode) {}

    // A host executes every command; a client executes only those that were not issued on it, and
    // only a host runs the game logic.
    bool IsExecutedLocally(bool issued_locally) override { return mode_ == hook_mode_e::host || !issued_locally; }
    bool RunsGameLogic() override { return mode_ == hook_mode_e::host; }
    void event__Move(const rts_object_array_t& o, const CVector3& d) override
    {
        log.push_back("Move" + names(o) + vec(d));
    }
    void event__Attack(const rts_object_array_t& a, const rts_object_array_t& t, bool only) override
    {
        log.push_back("Attack" + names(a) + names(t) + num(only));
    }
    void event__Teleport(const rts_object_array_t& o, rts_object_c* p) override
    {
        log.push_back("Teleport" + names(o) + " " + p->name.c_str());
    }
    void event__Harvest(const rts_object_array_t& h, const rts_object_array_t& t) override
    {
        log.push_back("Harvest" + names(h) + names(t));
    }
    void event__Dock(rts_object_c* t, rts_object_c* o) override
    {
        log.push_back("Dock " + std::string(t->name.c_str()) + " " + o->name.c_str());
    }
    void event__Stop(const rts_object_array_t& o) override { log.push_back("Stop" + names(o)); }
    // The remaining orders are accepted and not logged.
    void event__Research(rts_species_c*, rts_invention_c*) override {}
    void event__terminateResearch(rts_species_c*, rts_invention_c*) override {}
    void event__setTactic(rts_object_c*, int32_t) override {}
    void event__destroyObject(rts_object_c*) override {}
    void event__sellObject(rts_object_c*) override {}
    void event__repairObject(rts_object_c*) override {}
    void event__disrepairObject(rts_object_c*) override {}
    void event__blast(rts_object_c*) override {}
    void event__setRallyPoint(rts_object_c*, const CVector3&) override {}
    void event__unload(rts_object_c*) override {}
    void event__buildObject(rts_object_c*, rts_object_c*, uint32_t, const char*) override {}
    void event__cancelBuildObject(rts_object_c*, rts_object_c*, uint32_t) override {}

    event_log_t log;

private:
    hook_mode_e mode_;
};

// A host's command hook that logs every order and object command with its arguments and the issued-locally
// flag of the question that preceded it ("local" or "remote"); a build names the queue entry's name.
class CommandLogHook : public CNetCommandFront {
public:
    // Every command is executed; the question's flag is stored and appended to each later line
    // until the next question, and lines before any question end in " unasked".
    bool IsExecutedLocally(bool issued_locally) override
    {
        flag_ = issued_locally ? " local" : " remote";
        return true;
    }
    bool RunsGameLogic() override { return true; }
    void event__Move(const rts_object_array_t& o, const CVector3& d) override { note("Move" + names(o) + vec(d)); }
    void event__Attack(const rts_object_array_t& a, const rts_object_array_t& t, bool only) override
    {
        note("Attack" + names(a) + names(t) + num(only));
    }
    void event__Teleport(const rts_object_array_t& o, rts_object_c* p) override
    {
        note("Teleport" + names(o) + " " + p->name.c_str());
    }
    void event__Harvest(const rts_object_array_t& h, const rts_object_array_t& t) override
    {
        note("Harvest" + names(h) + names(t));
    }
    void event__Dock(rts_object_c* t, rts_object_c* o) override
    {
        note("Dock " + std::string(t->name.c_str()) + " " + o->name.c_str());
    }
    void event__Stop(const rts_object_array_t& o) override { note("Stop" + names(o)); }
    void event__Research(rts_species_c*, rts_invention_c*) override { note("Research"); }
    void event__terminateResearch(rts_species_c*, rts_invention_c*) override { note("terminateResearch"); }
    void event__setTactic(rts_object_c* o, int32_t v) override { note("setTactic " + label(o) + " " + num(v)); }
    void event__destroyObject(rts_object_c* o) override { note("destroy " + label(o)); }
    void event__sellObject(rts_object_c* o) override { note("sell " + label(o)); }
    void event__repairObject(rts_object_c* o) override { note("repair " + label(o)); }
    void event__disrepairObject(rts_object_c* o) override { note("disrepair " + label(o)); }
    void event__blast(rts_object_c* o) override { note("blast " + label(o)); }
    void event__setRallyPoint(rts_object_c* o, const CVector3& p) override { note("rally " + label(o) + vec(p)); }
    void event__unload(rts_object_c* o) override { note("unload " + label(o)); }
    // The factory's saved state gives the name of the last queue entry, or "" for an empty queue,
    // so a line reads for example "build P at F as Q id 7 local".
    void event__buildObject(rts_object_c* product, rts_object_c* factory, uint32_t id, const char*) override
    {
        rts_object_state_t record;
        factory->save_state(record);
        const std::string as = record.queue_names.empty() ? "" : record.queue_names.back().c_str();
        note("build " + label(product) + " at " + label(factory) + " as " + as + " id " + num(id));
    }
    void event__cancelBuildObject(rts_object_c* product, rts_object_c* factory, uint32_t id) override
    {
        note("cancel " + label(product) + " at " + label(factory) + " id " + num(id));
    }

    event_log_t log;

private:
    // Null objects are labelled "null".
    static std::string label(const rts_object_c* o) { return o != nullptr ? o->name.c_str() : "null"; }
    void note(const std::string& line) { log.push_back(line + flag_); }
    std::string flag_ = " unasked";
};

// An object that logs the tick times it is updated at; `leave_at` > 0 makes it answer false then.
class TickObject : public rts_object_c {
public:
    explicit TickObject(const char* name) : rts_object_c(name) {}
    // Each tick time is recorded; with leave_at 2, a tick at 1 answers true and ticks at 2 or
    // later answer false, while leave_at 0 never answers false.
    bool update(rts_environment_c*, float time, float) override
    {
        ticks.push_back(time);
        return !(leave_at > 0.0f && time >= leave_at);
    }
    // Releases are only counted.
    void release() override { ++releases; }
    std::vector<float> ticks;
    float leave_at = 0.0f;
    int releases = 0;
};

} // namespace brktest
