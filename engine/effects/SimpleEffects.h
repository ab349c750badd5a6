#pragma once
// The five simple screen effects that act on the whole viewport through the renderer: flash, blend,
// fade, afterglow and multiply. Each keeps the renderer it draws through (borrowed).

#include "engine/effects/Process.h"

class renderer_c;

// Common answers of the five: one full-screen quad.
class screen_effect_c : public process_c {
public:
    int get_primitive_count(int kind) const override { return (kind == 0 || kind == 4) ? 1 : 0; }

protected:
    screen_effect_c(const char* name, renderer_c* renderer) : process_c(name), renderer_(renderer) {}
    renderer_c* renderer_;
};

// Blends a colour over the screen, strongest at the start time: with phase t = (time - start) /
// (end - start), drawn while -1 <= t <= 1.
class flash_c : public screen_effect_c {
public:
    flash_c(const char* name, float start_time, float end_time, const float* color, float min_alpha, float max_alpha,
            renderer_c* renderer);
    process_c* clone() const override { return new flash_c(*this); }
    void apply(camera_c* camera, float time) override;
    std::size_t get_memory_size() const override { return sizeof(*this); }
    void describe(std::ostream& os) const override;

    float start_time, end_time;
    float color[3];
    float min_alpha, max_alpha;
};

// Blends a colour over the screen with an alpha running from the start to the end alpha.
class blend_c : public screen_effect_c {
public:
    blend_c(const char* name, float start_time, float end_time, const float* color, float start_alpha, float end_alpha,
            renderer_c* renderer);
    process_c* clone() const override { return new blend_c(*this); }
    void apply(camera_c* camera, float time) override;
    std::size_t get_memory_size() const override { return sizeof(*this); }
    void describe(std::ostream& os) const override;

    float start_time, end_time;
    float color[3];
    float start_alpha, end_alpha;
};

// Multiplies the screen by a colour running from the start to the end colour.
class fade_c : public screen_effect_c {
public:
    fade_c(const char* name, float start_time, float end_time, const float* start_color, const float* end_color,
           renderer_c* renderer);
    process_c* clone() const override { return new fade_c(*this); }
    void apply(camera_c* camera, float time) override;
    std::size_t get_memory_size() const override { return sizeof(*this); }
    void describe(std::ostream& os) const override;

    float start_time, end_time;
    float start_color[3];
    float end_color[3];
};

// Lets the picture left in the colour buffer fade: the length is the factor of brightness kept per
// second.
class afterglow_c : public screen_effect_c {
public:
    afterglow_c(const char* name, float length, renderer_c* renderer);
    process_c* clone() const override { return new afterglow_c(*this); }
    void apply(camera_c* camera, float time) override;
    std::size_t get_memory_size() const override { return sizeof(*this); }
    void describe(std::ostream& os) const override;

    float length;
    float last_time;
};

// Multiplies the screen by a colour on every frame.
class multiply_c : public screen_effect_c {
public:
    multiply_c(const char* name, const float* color, renderer_c* renderer);
    process_c* clone() const override { return new multiply_c(*this); }
    void apply(camera_c* camera, float time) override;
    std::size_t get_memory_size() const override { return sizeof(*this); }
    void describe(std::ostream& os) const override;

    float color[3];
};
