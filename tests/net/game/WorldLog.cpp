/*
 * Records each order that reaches a world simulation as a text line in one process-wide log.
 * LoggingWorld wraps the game's own simulation world. Its six order methods append a line built
 * from Id and Ids, tagged with g_lastFlag, and then forward unchanged; removal, update and group
 * queries forward without logging. g_lastFlag is set by LoggingGame's run-here check, so that
 * check must come before the order reaches the world for the tag to match.
 */
#include "tests/net/game/WorldLog.h"

#include "simulation/World.h"
#include "world/objects/Object.h"

namespace brktest::world_log {

// Written by LoggingGame::IsExecutedLocally and read by each logged order; it starts false, so
// orders before any check are logged untagged.
bool g_lastFlag = false;

std::vector<std::string>& Log()
{
    // A function-local static: one log for the whole process, built on first use.
    static std::vector<std::string> lines;
    return lines;
}

// For example, Add("stop [4]", true) stores "stop [4] local".
void Add(const std::string& line, bool issuedLocally) { Log().push_back(line + (issuedLocally ? " local" : "")); }

std::string Id(const rts_object_c* o) { return std::to_string(o != nullptr ? o->id : 0); }

std::string Ids(const rts_object_array_t& objects, const char* separator)
{
    std::string s = "[";
    // The separator goes only between items: ids 3, 7 and 9 give "[3 7 9]", and an empty array
    // gives "[]".
    for (std::size_t i = 0; i < objects.size(); ++i)
        s += (i ? separator : "") + Id(objects[i]);
    return s + "]";
}

namespace {

class LoggingWorld final : public rts_world_c {
public:
    explicit LoggingWorld(rts_environment_c* environment) : inner_(environment) {}

    void move_group(const rts_object_array_t& objects, const CVector3& destination, rts_environment_c* environment,
                    int flag, bool moveOnly) override
    {
        // The line is logged before forwarding, so the log keeps the order in which orders arrive.
        Add("move " + Ids(objects), g_lastFlag);
        inner_.move_group(objects, destination, environment, flag, moveOnly);
    }
    void dock_object(rts_object_c* object, rts_object_c* target, rts_environment_c* environment) override
    {
        Add("dock " + Id(object) + " " + Id(target), g_lastFlag);
        inner_.dock_object(object, target, environment);
    }
    void attack_group_to_group(const rts_object_array_t& attackers, const rts_object_array_t& targets,
                               rts_environment_c* environment, bool attackOnly) override
    {
        Add("attack " + Ids(attackers) + " " + Ids(targets), g_lastFlag);
        inner_.attack_group_to_group(attackers, targets, environment, attackOnly);
    }
    void harvest(const rts_object_array_t& harvesters, const rts_object_array_t& targets,
                 rts_environment_c* environment) override
    {
        Add("harvest " + Ids(harvesters) + " " + Ids(targets), g_lastFlag);
        inner_.harvest(harvesters, targets, environment);
    }
    void teleport_objects(const rts_object_array_t& objects, rts_object_c* portal,
                          rts_environment_c* environment) override
    {
        Add("teleport " + Ids(objects) + " " + Id(portal), g_lastFlag);
        inner_.teleport_objects(objects, portal, environment);
    }
    void stop_command(const rts_object_array_t& objects, rts_environment_c* environment) override
    {
        Add("stop " + Ids(objects), g_lastFlag);
        inner_.stop_command(objects, environment);
    }
    // These calls are not orders, so they are forwarded without a log line.
    void remove_object(rts_object_c* object) override { inner_.remove_object(object); }
    void update(rts_environment_c* environment, float time, float dt) override { inner_.update(environment, time, dt); }
    void list_groups(std::vector<rts_world_group_t>& out) const override { inner_.list_groups(out); }
    void set_group_leader(rts_object_c* object) override { inner_.set_group_leader(object); }

private:
    // The real simulation, held by value and built with the same environment.
    rts_simulation_world_c inner_;
};

} // namespace

// The caller receives the new heap object and is responsible for it.
rts_world_c* MakeLoggingWorld(rts_environment_c* environment) { return new LoggingWorld(environment); }

} // namespace brktest::world_log
