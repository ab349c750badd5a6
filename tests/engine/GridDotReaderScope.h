#pragma once
// Registers the GRID, STARBALL and PLOTTER process readers for the life of a test and puts back what
// the table held before, so tests of the scene reader without them see the table as they left it.

#include "engine/objects/ObjectReaders.h"
#include "engine/raytest/GridDotReaders.h"

namespace brktest {

class grid_dot_reader_scope_c {
public:
    grid_dot_reader_scope_c()
    {
        for (int i = 0; i < 3; ++i)
            previous_[i] = engine_readers::process_reader(kKinds[i]);
        register_grid_dot_readers();
    }
    ~grid_dot_reader_scope_c()
    {
        for (int i = 0; i < 3; ++i)
            engine_readers::register_process_reader(kKinds[i], previous_[i]);
    }
    grid_dot_reader_scope_c(const grid_dot_reader_scope_c&) = delete;
    grid_dot_reader_scope_c& operator=(const grid_dot_reader_scope_c&) = delete;

private:
    static constexpr const char* kKinds[3] = {"GRID", "STARBALL", "PLOTTER"};
    process_reader_fn previous_[3];
};

} // namespace brktest
