#pragma once
// dots_c: a screen process that hands a set of coloured points in world space to the renderer, which
// draws each as a dot whose size depends on its depth. star_ball_c and plotter_c fill the points.

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "engine/effects/Process.h"

class renderer_c;

struct dot_c {
    float position[3]; // world space
    float colour[3];   // red, green, blue, 0..1
};

class dots_c : public process_c {
public:
    // Normalises the limits: near and far ordered and at least 1, dot sizes ordered and at least
    // 0.00001, dot depths ordered and at least 1. A count of 0 is the fatal "Invalid number of dots!"
    // (module "Q5K", the name). A table that cannot be allocated leaves the cloud without points.
    dots_c(const char* name, uint32_t count, float near_plane, float far_plane, float size_min, float size_max,
           float depth_min, float depth_max, bool additive, bool smooth, renderer_c* renderer);
    dots_c(const dots_c& other);
    dots_c& operator=(const dots_c&) = delete;
    ~dots_c() override;

    process_c* clone() const override { return new dots_c(*this); }
    // The renderer draws the dots through the camera's clip matrix.
    void apply(camera_c* camera, float time) override;
    std::size_t get_memory_size() const override;
    int get_primitive_count(int kind) const override;
    void describe(std::ostream& os) const override;

    dot_c* get_dots() { return dots_; }
    const dot_c* get_dots() const { return dots_; }
    uint32_t get_count() const { return dots_ ? count_ : 0; }
    float get_near() const { return near_; }
    float get_far() const { return far_; }
    float get_size_min() const { return size_min_; }
    float get_size_max() const { return size_max_; }
    float get_depth_min() const { return depth_min_; }
    float get_depth_max() const { return depth_max_; }
    bool is_additive() const { return additive_ != 0; }
    bool is_smooth() const { return smooth_ != 0; }

protected:
    // The dots drawn through the camera; derived classes call it after filling the table.
    void draw(camera_c* camera);

private:
    dot_c* dots_ = nullptr;
    uint32_t count_;
    float near_;
    float far_;
    float size_min_;
    float size_max_;
    float depth_min_;
    float depth_max_;
    uint8_t additive_;
    uint8_t smooth_;
    renderer_c* renderer_; // borrowed
};
