// One game tick of 1,000 moving bodies: free movement towards goals that are given anew as each body
// arrives, alone and with the steering that looks for a way past eight neighbours each.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "world/body/BodySettings.h"
#include "world/body/BodySurroundings.h"
#include "world/body/PhysicalBody.h"

namespace {

constexpr int kBodies = 1000;
constexpr float kDt = 0.05f;
constexpr int kNeighbours = 8;

// The surroundings of one body: a few of the others, read from the shared list.
class Around : public rts_body_surroundings_i {
public:
    // Points at World::bodies. Every call indexes it afresh, so a neighbour already advanced this
    // tick (reached by wrap-around) shows its new position.
    const std::vector<rts_physical_object_c>* bodies = nullptr;
    int self = 0;

    CVector3 get_object_position() const override { return (*bodies)[self].get_position(); }
    float get_object_radius() const override { return 4.0f; }
    float get_group_spacing() const override { return 0.0f; }
    std::size_t get_neighbour_count() const override { return kNeighbours; }
    rts_body_neighbour_t get_neighbour(std::size_t index) const override
    {
        // Neighbours are the next eight indexes, wrapping: for self 998 they are 999, 0, 1 and so
        // on up to 6. A body is never its own neighbour.
        const int other = (self + 1 + static_cast<int>(index)) % kBodies;
        return {(*bodies)[other].get_position(), 4.0f, false};
    }
    CVector3 command_goal(const CVector3& destination, bool) override { return destination; }
};

struct World {
    std::vector<rts_physical_object_c> bodies;
    std::vector<Around> around;
    // The fixed seed gives every run the same sequence of settings, starting points and goals.
    std::mt19937 generator{1000};
    std::uniform_real_distribution<float> place{-400.0f, 400.0f};
    float time = 0.0f;

    explicit World(bool steering)
    {
        // Each share in [0, 1) maps linearly: linear velocity to [10, 50), linear acceleration to
        // [5, 25), angular velocity to [45, 180) and angular acceleration to [90, 360).
        std::uniform_real_distribution<float> share(0.0f, 1.0f);
        bodies.resize(kBodies);
        around.resize(kBodies);
        for (int i = 0; i < kBodies; ++i) {
            rts_body_settings_t s;
            s.linear_velocity = 10.0f + 40.0f * share(generator);
            s.linear_acceleration = 5.0f + 20.0f * share(generator);
            s.angular_velocity = 45.0f + 135.0f * share(generator);
            s.angular_acceleration = 90.0f + 270.0f * share(generator);
            s.inertia_factor = 0.3f;
            s.avoidance = steering;
            rts_apply_body_settings(bodies[i], s);
            bodies[i].set_position(Point());
            bodies[i].set_goal_point(Point());
            around[i].bodies = &bodies;
            around[i].self = i;
        }
    }
    // A braced list evaluates left to right, so x, y and z take consecutive draws. The height is
    // scaled to [−40, 40).
    CVector3 Point() { return {place(generator), 0.1f * place(generator), place(generator)}; }

    void Tick()
    {
        time += kDt;
        for (int i = 0; i < kBodies; ++i) {
            rts_physical_object_c& body = bodies[i];
            // An arrived body gets a fresh goal before it advances, so none stays idle.
            if (body.has_arrived())
                body.set_goal_point(Point());
            body.advance(time, kDt, &around[i], 0);
        }
    }
};

void BM_BodyTicks(benchmark::State& state)
{
    World world(state.range(0) != 0);
    // The 200 untimed ticks, 10 seconds of game time, bring the bodies up to speed before
    // measuring starts.
    for (int i = 0; i < 200; ++i) // under way
        world.Tick();
    for (auto _ : state) {
        world.Tick();
        // Keeps the tick's writes from being discarded by the optimiser.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBodies);
}
// Argument 0 runs without avoidance and 1 with it, passed to World as its steering flag.
BENCHMARK(BM_BodyTicks)->ArgName("steering")->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
