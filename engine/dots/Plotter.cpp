/*
 * Reads a "PLOTTER" command file into three wave lists, one per axis, plus colour and transform
 * settings. On each apply it updates every wave from the frame, then places each dot at one
 * parameter x, spaced evenly over one turn. The dot's position is the sum of each axis's waves at
 * x, transformed into place, and its colour comes from sines of the same x. Settings that are
 * repeated overwrite earlier ones, and each axis's waves behave as a stack for AddWave and
 * RemoveWave. Read errors are fatal reports.
 */
#include "engine/dots/Plotter.h"

#include <cmath>
#include <strings.h>

#include "base/errors/ErrorLog.h"
#include "base/math/Matrix34.h"
#include "engine/sprite/KeywordCommands.h"
#include "script/loader/ScriptLoader.h"

namespace {

constexpr const char* kPlotterModule = "Q5K";
// Wave angles in degrees.
constexpr double kWaveDegrees = 0.017453292519943295;
// Angle and Rotation in degrees, in single precision.
constexpr float kAngleDegrees = 3.1415927f * 0.0055555557f;
// A full turn in radians; apply spreads the dots over it.
constexpr float kPlotterTwoPi = 6.2831855f;

// Not a number becomes 0.
float clamp_unit(float c) { return c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f; }

} // namespace

void plotter_wave_c::update(float w)
{
    // For example, am_base 1, am_amplitude 0.5, am_frequency π/2 and w 1 give amplitude sin(π/2) *
    // 0.5 + 1 = 1.5.
    amplitude = std::sin(am_frequency * w) * am_amplitude + am_base;
    frequency = std::sin(fm_frequency * w) * fm_amplitude + fm_base;
}

// The phase is added to x before the frequency multiplies it, so it shifts the wave in units of x.
float plotter_wave_c::value(float x) const { return std::sin((x + phase) * frequency) * amplitude; }

plotter_c::plotter_c(const char* name, const char* file_name, uint32_t count, float near_plane, float far_plane,
                     float size_min, float size_max, float depth_min, float depth_max, bool additive, bool smooth,
                     float first, float fps, renderer_c* renderer)
    : dots_c(name, count, near_plane, far_plane, size_min, size_max, depth_min, depth_max, additive, smooth, renderer),
      first_frame(first), frames_per_second(fps)
{
    CScriptLoader loader(file_name);
    // Reading happens in the constructor, so the waves and settings exist before the first apply.
    read(loader);
}

void plotter_c::read(CScriptLoader& loader)
{
    // With the wrong header nothing is read.
    if (!keyword_commands::has_header(loader, "PLOTTER")) {
        ErrorLog::Fatal(kPlotterModule, loader.GetFileName(), "Unknown file format!");
        return;
    }
    // Commands are handled in file order until the loader has no more.
    while (const char* command = loader.NextCommand())
        read_command(command, loader);
}

void plotter_c::read_command(const char* command, CScriptLoader& loader)
{
    auto axis = [&]() -> std::vector<plotter_wave_c>* {
        // The axis letter is matched without regard to case; any other word is fatal and answers
        // null, and the calling command then does nothing.
        const char* word = loader.GetParameter(1);
        if (strcasecmp(word, "X") == 0)
            return &waves_[0];
        if (strcasecmp(word, "Y") == 0)
            return &waves_[1];
        if (strcasecmp(word, "Z") == 0)
            return &waves_[2];
        ErrorLog::Fatal(kPlotterModule, loader.GetFileName(), "Invalid axis!");
        return nullptr;
    };
    auto wave_value = [&](const char* key, const char* alternative) {
        // Looks up the long key or its short form; a missing value becomes 0.
        return static_cast<float>(alternative ? loader.GetNamedParameterAltFloatDefault(key, alternative, 0.0f)
                                              : loader.GetNamedParameterFloatDefault(key, 0.0f));
    };
    auto wave_angle = [&](const char* key, const char* alternative) {
        const double degrees = alternative ? loader.GetNamedParameterAltFloatDefault(key, alternative, 0.0f)
                                           : loader.GetNamedParameterFloatDefault(key, 0.0f);
        // For example, 90 degrees becomes about 1.5708 radians.
        return static_cast<float>(degrees * kWaveDegrees);
    };

    if (strcasecmp(command, "Speed") == 0) {
        speed = static_cast<float>(loader.GetParameterFloat(1));
    } else if (strcasecmp(command, "ColorBase") == 0) {
        colour_base = loader.GetParameterColor(1);
    } else if (strcasecmp(command, "ColorAmplitude") == 0) {
        colour_amplitude = loader.GetParameterColor(1);
    } else if (strcasecmp(command, "ColorFrequency") == 0) {
        colour_frequency = loader.GetParameterVector(1);
    } else if (strcasecmp(command, "ColorShift") == 0) {
        colour_shift = loader.GetParameterVector(1);
    } else if (strcasecmp(command, "Position") == 0) {
        position = loader.GetParameterVector(1);
    } else if (strcasecmp(command, "Angle") == 0) {
        // Angle and Rotation are written in degrees and stored in radians; Rotation is applied per
        // frame.
        angle = loader.GetParameterVector(1) * kAngleDegrees;
    } else if (strcasecmp(command, "Rotation") == 0) {
        rotation = loader.GetParameterVector(1) * kAngleDegrees;
    } else if (strcasecmp(command, "Scale") == 0) {
        scale = loader.GetParameterVector(1);
    } else if (strcasecmp(command, "AddWave") == 0) {
        std::vector<plotter_wave_c>* list = axis();
        if (list == nullptr)
            return;
        // Every missing parameter is 0, and amplitude is sin(am_frequency * w) * am_amplitude +
        // am_base. A wave given neither AM_BASE nor AM_AMPLITUDE therefore has amplitude 0 and
        // adds nothing.
        plotter_wave_c wave;
        wave.fm_frequency = wave_angle("FM_FREQUENCY", "FM_FREQ");
        wave.fm_amplitude = wave_value("FM_AMPLITUDE", "FM_AMP");
        wave.fm_base = wave_value("FM_BASE", nullptr);
        wave.am_frequency = wave_angle("AM_FREQUENCY", "AM_FREQ");
        wave.am_amplitude = wave_value("AM_AMPLITUDE", "AM_AMP");
        wave.am_base = wave_value("AM_BASE", nullptr);
        wave.phase = wave_angle("PHASE", nullptr);
        list->push_back(wave);
    } else if (strcasecmp(command, "RemoveWave") == 0) {
        std::vector<plotter_wave_c>* list = axis();
        if (list == nullptr)
            return;
        if (list->empty()) {
            ErrorLog::Fatal(kPlotterModule, loader.GetFileName(), "Wave does not exist!");
            return;
        }
        // Removes the wave most recently added to that axis.
        list->pop_back();
    } else {
        ErrorLog::Fatal(kPlotterModule, loader.GetFileName(), "Unknown command!");
    }
}

void plotter_c::apply(camera_c* camera, float time)
{
    dot_c* dots = get_dots();
    const uint32_t count = get_count();
    // Without a table nothing is computed or drawn.
    if (dots == nullptr)
        return;

    // For example, time 2 s at 25 fps with first frame 10 gives f = 60; with speed 0.1, w = 6
    // drives both the waves and the colour shift.
    const float f = time * frames_per_second + first_frame;
    const float w = f * speed;
    for (auto& list : waves_)
        for (plotter_wave_c& wave : list)
            wave.update(w);

    // Scale, the rotations about X, Y and Z, a mirror of Y, then the position.
    const CVector3 a = rotation * f + angle;
    const CMatrix34 m = CMatrix34::Scaling(scale) * CMatrix34::RotationX(a.x) * CMatrix34::RotationY(a.y) *
                        CMatrix34::RotationZ(a.z) * CMatrix34::Scaling(CVector3(1.0f, -1.0f, 1.0f)) *
                        CMatrix34::Translation(position);
    const CVector3 s = colour_shift * w;
    const float cf[3] = {colour_frequency.x, colour_frequency.y, colour_frequency.z};
    const float ca[3] = {colour_amplitude.x, colour_amplitude.y, colour_amplitude.z};
    const float cb[3] = {colour_base.x, colour_base.y, colour_base.z};
    const float cs[3] = {s.x, s.y, s.z};

    // With 4 dots, x takes 0, π/2, π and 3π/2, so x never reaches a full turn.
    const float step = kPlotterTwoPi / static_cast<float>(count);
    float x = 0.0f;
    for (uint32_t i = 0; i < count; ++i, x += step) {
        float sum[3] = {0.0f, 0.0f, 0.0f};
        // An axis with no waves gives 0 for that coordinate before the transform.
        for (int k = 0; k < 3; ++k)
            for (const plotter_wave_c& wave : waves_[k])
                sum[k] += wave.value(x);
        const CVector3 p = m.TransformPoint(CVector3(sum[0], sum[1], sum[2]));
        dot_c& dot = dots[i];
        dot.position[0] = p.x;
        dot.position[1] = p.y;
        dot.position[2] = p.z;
        for (int c = 0; c < 3; ++c)
            dot.colour[c] = clamp_unit(std::sin(cf[c] * x + cs[c]) * ca[c] + cb[c]);
    }
    // Drawing follows only after every dot is filled.
    draw(camera);
}
