#pragma once
// plotter_c: a dot cloud recomputed on every frame from sums of sine waves along X, Y and Z, read from
// a "PLOTTER" file: animated ribbons and Lissajous-like figures. Each wave's amplitude and frequency
// are themselves modulated by sine waves of the frame time.

#include <cstdint>
#include <vector>

#include "base/math/Vector3.h"
#include "engine/dots/Dots.h"

class CScriptLoader;

// Nine floats; frequencies and the phase are in radians.
struct plotter_wave_c {
    float amplitude = 0.0f; // current, set by update
    float frequency = 0.0f; // current, set by update
    float phase = 0.0f;
    float am_base = 0.0f;
    float am_amplitude = 0.0f;
    float am_frequency = 0.0f;
    float fm_base = 0.0f;
    float fm_amplitude = 0.0f;
    float fm_frequency = 0.0f;

    // The current amplitude and frequency at w.
    void update(float w);
    // The wave's value at x with the current amplitude and frequency.
    float value(float x) const;
};

class plotter_c : public dots_c {
public:
    // Reads the file (resolved against the current directory); its errors are fatal reports of module
    // "Q5K" with the file's name.
    plotter_c(const char* name, const char* file_name, uint32_t count, float near_plane, float far_plane,
              float size_min, float size_max, float depth_min, float depth_max, bool additive, bool smooth,
              float first_frame, float frames_per_second, renderer_c* renderer);
    plotter_c(const plotter_c& other) = default;

    process_c* clone() const override { return new plotter_c(*this); }
    // Updates the waves at this time, recomputes every dot and draws.
    void apply(camera_c* camera, float time) override;

    // The wave lists of X, Y and Z.
    const std::vector<plotter_wave_c>& waves(int axis) const { return waves_[axis]; }

    float first_frame;
    float frames_per_second;
    float speed = 0.0f;
    CVector3 colour_base{};
    CVector3 colour_amplitude{};
    CVector3 colour_frequency{};
    CVector3 colour_shift{};
    CVector3 position{};
    CVector3 angle{};    // radians
    CVector3 rotation{}; // radians per frame
    CVector3 scale{1.0f, 0.75f, 1.0f};

private:
    void read(CScriptLoader& loader);
    void read_command(const char* command, CScriptLoader& loader);

    std::vector<plotter_wave_c> waves_[3];
};
