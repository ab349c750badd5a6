#pragma once
// process_c: a full-screen step that a scene runs once per rendered frame, before its objects
// (a pre-process) or after them (a post-process). The scene owns its two process lists.

#include <cstddef>
#include <ostream>

#include "engine/scene/Node.h"

class camera_c;

class process_c : public named_node_c<process_c> {
public:
    explicit process_c(const char* name) : named_node_c<process_c>(name) {}
    process_c(const process_c& other) = default;
    virtual ~process_c() = default;

    // A new process of the same class and parameters; a class that cannot be copied reports the
    // fatal "Could not clone process!" and answers null.
    virtual process_c* clone() const;
    // Draws the process for this frame; time is scene time in seconds.
    virtual void apply(camera_c* camera, float time) = 0;
    virtual std::size_t get_memory_size() const { return 0; }
    // Primitives of a kind (0 = all) that the process draws.
    virtual int get_primitive_count(int kind) const { return 0; }
    virtual void describe(std::ostream& os) const;
};
